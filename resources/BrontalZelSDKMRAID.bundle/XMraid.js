/*
 * BrontalZelSDK MRAID bridge, page side (MRAID 2.0, plain ES5).
 *
 * The native side tells the page about itself with statements that call this
 * object directly, for example mraid.setState('default'); or
 * mraid.fireEvent('ready');. The page asks the native side for something by
 * navigating to a command URL, mraid://<command>?<key>=<value>&..., whose
 * values are percent-encoded. Navigations made in one go can replace each
 * other before the native side sees them, so commands wait in a queue and
 * leave one per turn of the event loop.
 *
 * The native side tells the page of one action (the start-up, an expand, a
 * close) in several statements, in an order of its own. The getters follow
 * each statement at once; the ad's listeners hear the outcome in a later
 * turn, once every statement of the action is in: one event per change, with
 * the values current then.
 */
(function (global) {
    'use strict';

    if (global.mraid && global.mraid.isBrontalZelBridge === true) {
        return; // injected twice into one page: the first copy stays in charge
    }

    var VERSION = '2.0';
    var EVENTS = ['ready', 'error', 'stateChange', 'viewableChange', 'sizeChange'];
    var STATES = ['loading', 'default', 'expanded', 'resized', 'hidden'];
    var PLACEMENT_TYPES = ['inline', 'interstitial'];
    var FORCE_ORIENTATIONS = ['portrait', 'landscape', 'none'];
    var CLOSE_POSITIONS = ['top-left', 'top-center', 'top-right', 'center',
        'bottom-left', 'bottom-center', 'bottom-right'];
    var SIZE_CHANGE_EVENT = /^sizeChange:width=([^,]*),height=(.*)$/;
    var MAX_OBJECT_DEPTH = 8;
    var MIN_RESIZE_SIDE = 50;
    var CLOSE_REGION_SIDE = 50;
    var URL_SCHEME = /^[A-Za-z][A-Za-z0-9+.\-]*:/;

    var mraid = {};

    // ---------------------------------------------------------------- helpers

    function contains(list, value) {
        var i;
        for (i = 0; i < list.length; i += 1) {
            if (list[i] === value) {
                return true;
            }
        }
        return false;
    }

    function isObject(value) {
        return value !== null && typeof value === 'object';
    }

    function isArray(value) {
        return Object.prototype.toString.call(value) === '[object Array]';
    }

    function hasOwn(object, key) {
        return Object.prototype.hasOwnProperty.call(object, key);
    }

    function number(value, fallback) {
        var n = Number(value);
        return (value === null || value === undefined || value === '' || !isFinite(n)) ? fallback : n;
    }

    function flag(value, fallback) {
        if (value === true || value === 'true') {
            return true;
        }
        if (value === false || value === 'false') {
            return false;
        }
        return fallback;
    }

    function word(value, words, fallback) {
        return contains(words, value) ? value : fallback;
    }

    function copySize(size) {
        return { width: size.width, height: size.height };
    }

    function copyRect(rect) {
        return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
    }

    function sizeFrom(value, previous) {
        if (!isObject(value)) {
            return previous;
        }
        return { width: number(value.width, 0), height: number(value.height, 0) };
    }

    function rectFrom(value, previous) {
        if (!isObject(value)) {
            return previous;
        }
        return {
            x: number(value.x, 0),
            y: number(value.y, 0),
            width: number(value.width, 0),
            height: number(value.height, 0)
        };
    }

    // ------------------------------------------------- what the page is told

    var state = 'loading';
    var placementType = 'inline';
    var viewable = false;
    var readyFired = false;
    var screenSize = { width: 0, height: 0 };
    var maxSize = { width: 0, height: 0 };
    var currentPosition = { x: 0, y: 0, width: 0, height: 0 };
    var defaultPosition = { x: 0, y: 0, width: 0, height: 0 };
    var supportedFeatures = {};
    var expandProperties = { width: 0, height: 0, useCustomClose: false };
    var resizeProperties = {
        width: 0, height: 0, customClosePosition: 'top-right',
        offsetX: 0, offsetY: 0, allowOffscreen: false
    };
    var orientationProperties = { allowOrientationChange: true, forceOrientation: 'none' };

    // ---------------------------------------------------------------- events

    var listeners = {};
    var listenerDepth = 0;

    // The ad's author must see a listener's fault; the other listeners still
    // hear the event.
    function reportListenerFault(event, fault) {
        var console = global.console;
        if (console && typeof console.error === 'function') {
            console.error('mraid: a listener of "' + event + '" threw:', fault);
        }
    }

    function fire(event, args) {
        var list = listeners[event], i;
        if (!list) {
            return;
        }
        list = list.slice(0); // a listener may remove itself or others
        listenerDepth += 1;
        for (i = 0; i < list.length; i += 1) {
            try {
                list[i].apply(mraid, args);
            } catch (fault) {
                reportListenerFault(event, fault);
            }
        }
        listenerDepth -= 1;
    }

    // What the listeners were last told; null before the first size.
    var announced = { state: 'loading', width: null, height: null, viewable: false };
    var readyDue = false;
    var announcementDue = false;

    function announce() {
        announcementDue = false;
        if (state !== announced.state) {
            announced.state = state;
            fire('stateChange', [state]);
        }
        if (currentPosition.width !== announced.width || currentPosition.height !== announced.height) {
            announced.width = currentPosition.width;
            announced.height = currentPosition.height;
            fire('sizeChange', [announced.width, announced.height]);
        }
        if (viewable !== announced.viewable) {
            announced.viewable = viewable;
            fire('viewableChange', [viewable]);
        }
        if (readyDue) {
            readyDue = false;
            fire('ready', []);
        }
    }

    // Every statement of one native action arrives in one turn of the page.
    function announceLater() {
        if (!canWait()) {
            announce();
        } else if (!announcementDue) {
            announcementDue = true;
            global.setTimeout(announce, 0);
        }
    }

    // The native side reports the three property groups with the same calls the
    // ad uses to set them (mraid.setExpandProperties({...}); and so on), always
    // inside its start-up sequence, which opens with mraid.setSupports and ends
    // with the ready event. Such a report is taken in and not sent back as a
    // command; a call from the ad's own code, listeners included, is a command.
    var nativeStartup = false;

    function openNativeStartup() {
        if (!nativeStartup) {
            nativeStartup = true;
            if (canWait()) {
                global.setTimeout(closeNativeStartup, 0); // should ready never come
            }
        }
    }

    function closeNativeStartup() {
        nativeStartup = false;
    }

    function isNativeReport() {
        return nativeStartup && listenerDepth === 0;
    }

    // The native side keeps the last value of each group the ad set, also
    // across later loads of the page, which repeat the start-up report of the
    // defaults. Once the ad has set a group, that report no longer says what the
    // native side holds, so the page keeps the ad's values.
    var setByAd = { expand: false, resize: false, orientation: false };

    function isStaleReport(group) {
        return isNativeReport() && setByAd[group];
    }

    function fireError(message, action) {
        fire('error', [String(message), String(action)]);
    }

    function canWait() {
        return typeof global.setTimeout === 'function';
    }

    // -------------------------------------------------------------- commands

    var queue = [];
    var sending = false;

    // encodeURIComponent throws on a lone surrogate; such a text is sent with
    // U+FFFD in its place rather than not at all.
    function wellFormed(text) {
        var out = '', i, c, next;
        for (i = 0; i < text.length; i += 1) {
            c = text.charCodeAt(i);
            if (c >= 0xD800 && c <= 0xDBFF) {
                next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    out += text.charAt(i) + text.charAt(i + 1);
                    i += 1;
                } else {
                    out += '\uFFFD';
                }
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                out += '\uFFFD';
            } else {
                out += text.charAt(i);
            }
        }
        return out;
    }

    function encodeValue(value) {
        var text = String(value);
        try {
            return encodeURIComponent(text);
        } catch (malformed) {
            return encodeURIComponent(wellFormed(text));
        }
    }

    // ------------------------------------------- URLs the ad hands over

    var URL_CHARACTER = /^[A-Za-z0-9\-._~:\/?#@!$&'()*+,;=]$/;
    var HEX_PAIR = /^[0-9A-Fa-f]{2}$/;
    var AUTHORITY = /^[A-Za-z][A-Za-z0-9+.\-]*:\/\/([^\/?#]*)/;

    // Escapes what cannot stand in a URL (blanks, quotes, non-ASCII letters as
    // their UTF-8 bytes, a '%' that begins no %XX) and keeps the rest, so a
    // correct URL passes unchanged; brackets stay only in the authority (an IP
    // literal host). The native side's escaper follows the same rule.
    function escapeForUrl(link) {
        var text = wellFormed(link), authority = AUTHORITY.exec(text), out = '', i, c,
            authorityEnd = authority ? authority[0].length : 0,
            authorityBegin = authority ? authorityEnd - authority[1].length : 0;
        for (i = 0; i < text.length; i += 1) {
            c = text.charAt(i);
            if (c === '%') {
                out += HEX_PAIR.test(text.substr(i + 1, 2)) ? c : '%25';
            } else if (c === '[' || c === ']') {
                out += (i >= authorityBegin && i < authorityEnd) ? c : encodeURIComponent(c);
            } else if (URL_CHARACTER.test(c)) {
                out += c;
            } else if (c >= '\uD800' && c <= '\uDBFF') {
                out += encodeURIComponent(c + text.charAt(i + 1));
                i += 1;
            } else {
                out += encodeURIComponent(c);
            }
        }
        return out;
    }

    // The body of an "sms:" link goes as written: the native side escapes it
    // on its own, as the decoded text it takes it for.
    var SMS_BODY = '&body=';

    function escapeLink(text) {
        var body = text.indexOf(SMS_BODY);
        if (body >= 0 && text.indexOf('sms:') >= 0) {
            return escapeForUrl(text.substring(0, body)) + text.substring(body);
        }
        return escapeForUrl(text);
    }

    // The URL the native side can form from what the ad gave, or null (the
    // ad hears an error event for the action then).
    function linkFrom(url, action) {
        var link;
        if (url === undefined || url === null) {
            fireError(action + ' needs a URL', action);
            return null;
        }
        link = escapeLink(String(url));
        if (!URL_SCHEME.test(link)) {
            fireError(action + ' needs an absolute URL: ' + String(url), action);
            return null;
        }
        return link;
    }

    // `pairs`: [[key, value], ...] in the order they are sent; keys go as they are.
    function commandUrl(command, pairs) {
        var url = 'mraid://' + command, i;
        for (i = 0; i < pairs.length; i += 1) {
            url += (i === 0 ? '?' : '&') + pairs[i][0] + '=' + encodeValue(pairs[i][1]);
        }
        return url;
    }

    function navigate(url) {
        try {
            global.location.href = url;
        } catch (ignored) {
            // nowhere to navigate: nothing can reach the native side
        }
    }

    function pump() {
        while (queue.length > 0) {
            navigate(queue.shift());
            if (canWait()) {
                sending = true;
                global.setTimeout(pump, 0);
                return;
            }
        }
        sending = false;
    }

    // A navigation while the page is still loading stops the load in some
    // browsers, leaving the ad half built: commands wait for the load to end.
    function pageIsLoading() {
        var document = global.document;
        return !!document && document.readyState !== undefined && document.readyState !== 'complete' &&
            typeof global.addEventListener === 'function';
    }

    function send(command, pairs) {
        queue.push(commandUrl(command, pairs || []));
        if (sending) {
            return;
        }
        if (pageIsLoading()) {
            sending = true;
            global.addEventListener('load', function () {
                global.setTimeout(pump, 0);
            }, false);
            return;
        }
        pump();
    }

    function sendExpandProperties() {
        setByAd.expand = true;
        send('setExpandProperties', [
            ['width', expandProperties.width],
            ['height', expandProperties.height],
            ['useCustomClose', expandProperties.useCustomClose]
        ]);
    }

    // --------------------------------------------- calendar event as a text

    // The native side reads the event with a lenient object reader: keys and
    // texts in double quotes, a backslash only before a quote, dates in W3C
    // form without fractions of a second, and the reminder always as a text.

    function pad(n) {
        return n < 10 ? '0' + n : String(n);
    }

    function w3cDate(date) {
        if (isNaN(date.getTime())) {
            return null;
        }
        return date.getUTCFullYear() + '-' + pad(date.getUTCMonth() + 1) + '-' + pad(date.getUTCDate()) +
            'T' + pad(date.getUTCHours()) + ':' + pad(date.getUTCMinutes()) + ':' +
            pad(date.getUTCSeconds()) + 'Z';
    }

    function quoted(text) {
        return '"' + String(text).replace(/"/g, '\\"') + '"';
    }

    function objectText(object, depth) {
        var parts = [], key, text;
        for (key in object) {
            if (hasOwn(object, key)) {
                text = memberText(key, object[key], depth);
                if (text !== null) {
                    parts.push(quoted(key) + ':' + text);
                }
            }
        }
        return '{' + parts.join(',') + '}';
    }

    // null leaves the member out: the reader gives no value for it anyway.
    function memberText(key, value, depth) {
        var date;
        if (value === null) {
            return 'null';
        }
        if (value instanceof Date) {
            date = w3cDate(value);
            return date === null ? null : quoted(date);
        }
        switch (typeof value) {
        case 'string':
            return quoted(value);
        case 'boolean':
            return value ? 'true' : 'false';
        case 'number':
            if (!isFinite(value)) {
                return null;
            }
            return (depth === 0 && key === 'reminder') ? quoted(String(value)) : String(value);
        case 'object':
            if (isArray(value) || depth >= MAX_OBJECT_DEPTH) {
                return null;
            }
            return objectText(value, depth + 1);
        default:
            return null;
        }
    }

    // ----------------------------------------------- the ad-facing MRAID API

    mraid.isBrontalZelBridge = true;

    mraid.getVersion = function () {
        return VERSION;
    };

    mraid.addEventListener = function (event, listener) {
        var list;
        if (!contains(EVENTS, event) || typeof listener !== 'function') {
            fireError('addEventListener needs a known event and a function', 'addEventListener');
            return;
        }
        list = listeners[event] || (listeners[event] = []);
        if (!contains(list, listener)) {
            list.push(listener);
        }
    };

    // Without a listener every listener of the event goes.
    mraid.removeEventListener = function (event, listener) {
        var list = listeners[event], kept = [], i;
        if (!list) {
            return;
        }
        if (listener !== undefined) {
            for (i = 0; i < list.length; i += 1) {
                if (list[i] !== listener) {
                    kept.push(list[i]);
                }
            }
        }
        listeners[event] = kept;
    };

    mraid.getState = function () {
        return state;
    };

    mraid.getPlacementType = function () {
        return placementType;
    };

    mraid.isViewable = function () {
        return viewable;
    };

    mraid.getScreenSize = function () {
        return copySize(screenSize);
    };

    mraid.getMaxSize = function () {
        return copySize(maxSize);
    };

    mraid.getCurrentPosition = function () {
        return copyRect(currentPosition);
    };

    mraid.getDefaultPosition = function () {
        return copyRect(defaultPosition);
    };

    mraid.supports = function (feature) {
        return hasOwn(supportedFeatures, feature) && supportedFeatures[feature] === true;
    };

    mraid.open = function (url) {
        var link = linkFrom(url, 'open');
        if (link !== null) {
            send('open', [['url', link]]);
        }
    };

    mraid.close = function () {
        send('close');
    };

    // The native side expands the page that is shown: a two-part expand (a
    // URL of its own) is refused with an error event, so the ad can fall back
    // on expanding itself.
    mraid.expand = function (url) {
        if (url !== undefined && url !== null && url !== '') {
            fireError('expand with a URL is not supported; expand the ad itself', 'expand');
            return;
        }
        send('expand');
    };

    mraid.resize = function () {
        send('resize');
    };

    mraid.useCustomClose = function (useCustomClose) {
        expandProperties.useCustomClose = flag(useCustomClose, false);
        sendExpandProperties();
    };

    mraid.getExpandProperties = function () {
        return {
            width: expandProperties.width,
            height: expandProperties.height,
            useCustomClose: expandProperties.useCustomClose,
            isModal: true
        };
    };

    mraid.setExpandProperties = function (properties) {
        if (!isObject(properties)) {
            fireError('setExpandProperties needs an object', 'setExpandProperties');
            return;
        }
        if (isStaleReport('expand')) {
            return;
        }
        expandProperties = {
            width: number(properties.width, expandProperties.width),
            height: number(properties.height, expandProperties.height),
            useCustomClose: flag(properties.useCustomClose, expandProperties.useCustomClose)
        };
        if (!isNativeReport()) {
            sendExpandProperties();
        }
    };

    mraid.getResizeProperties = function () {
        var p = resizeProperties;
        return {
            width: p.width, height: p.height, customClosePosition: p.customClosePosition,
            offsetX: p.offsetX, offsetY: p.offsetY, allowOffscreen: p.allowOffscreen
        };
    };

    function isCompleteResize(properties) {
        return isObject(properties) && number(properties.width, null) !== null &&
            number(properties.height, null) !== null && number(properties.offsetX, null) !== null &&
            number(properties.offsetY, null) !== null;
    }

    function closeRegion(p) {
        var w = p.width, h = p.height, side = CLOSE_REGION_SIDE, middleX = w / 2 - side / 2,
            x = { 'top-left': 0, 'top-center': middleX, 'top-right': w - side, 'center': middleX,
                'bottom-left': 0, 'bottom-center': middleX, 'bottom-right': w - side }[p.customClosePosition],
            y = { 'center': h / 2 - side / 2, 'bottom-left': h - side, 'bottom-center': h - side,
                'bottom-right': h - side }[p.customClosePosition] || 0;
        return {
            x: defaultPosition.x + p.offsetX + x,
            y: defaultPosition.y + p.offsetY + y,
            width: side,
            height: side
        };
    }

    // The area a resized ad may use: the maximum size, else the screen; null
    // while the native side has told neither.
    function resizeArea() {
        var size = (maxSize.width > 0 && maxSize.height > 0) ? maxSize : screenSize;
        return (size.width > 0 && size.height > 0) ? size : null;
    }

    // Why the native side could not honour the properties, or null. Without
    // allowOffscreen the native side keeps the ad on screen, and its close
    // region with it; with it, the close region must still be on screen.
    function resizeRefusal(p) {
        var area = resizeArea(), close;
        if (p.width < MIN_RESIZE_SIDE || p.height < MIN_RESIZE_SIDE) {
            return 'setResizeProperties needs a width and a height of at least 50';
        }
        if (area === null) {
            return null;
        }
        if (!p.allowOffscreen && (p.width > area.width || p.height > area.height)) {
            return 'setResizeProperties cannot exceed the maximum size unless allowOffscreen is true';
        }
        close = closeRegion(p);
        if (p.allowOffscreen && (close.x < 0 || close.y < 0 || close.x + close.width > area.width ||
                close.y + close.height > area.height)) {
            return 'setResizeProperties would put the close region off the screen';
        }
        return null;
    }

    mraid.setResizeProperties = function (properties) {
        var previous = resizeProperties, p, refusal;
        if (!isCompleteResize(properties)) {
            fireError('setResizeProperties needs width, height, offsetX and offsetY', 'setResizeProperties');
            return;
        }
        if (isStaleReport('resize')) {
            return;
        }
        p = {
            width: number(properties.width, 0),
            height: number(properties.height, 0),
            customClosePosition: word(properties.customClosePosition, CLOSE_POSITIONS, previous.customClosePosition),
            offsetX: number(properties.offsetX, 0),
            offsetY: number(properties.offsetY, 0),
            allowOffscreen: flag(properties.allowOffscreen, previous.allowOffscreen)
        };
        if (isNativeReport()) {
            resizeProperties = p;
            return;
        }
        refusal = resizeRefusal(p);
        if (refusal !== null) {
            fireError(refusal, 'setResizeProperties');
            return;
        }
        resizeProperties = p;
        setByAd.resize = true;
        send('setResizeProperties', [
            ['width', p.width],
            ['height', p.height],
            ['offsetX', p.offsetX],
            ['offsetY', p.offsetY],
            ['customClosePosition', p.customClosePosition],
            ['allowOffscreen', p.allowOffscreen]
        ]);
    };

    mraid.getOrientationProperties = function () {
        return {
            allowOrientationChange: orientationProperties.allowOrientationChange,
            forceOrientation: orientationProperties.forceOrientation
        };
    };

    mraid.setOrientationProperties = function (properties) {
        if (!isObject(properties)) {
            fireError('setOrientationProperties needs an object', 'setOrientationProperties');
            return;
        }
        if (isStaleReport('orientation')) {
            return;
        }
        orientationProperties = {
            allowOrientationChange: flag(properties.allowOrientationChange,
                orientationProperties.allowOrientationChange),
            forceOrientation: word(properties.forceOrientation, FORCE_ORIENTATIONS,
                orientationProperties.forceOrientation)
        };
        if (isNativeReport()) {
            return;
        }
        setByAd.orientation = true;
        send('setOrientationProperties', [
            ['allowOrientationChange', orientationProperties.allowOrientationChange],
            ['forceOrientation', orientationProperties.forceOrientation]
        ]);
    };

    mraid.storePicture = function (url) {
        var link = linkFrom(url, 'storePicture');
        if (link !== null) {
            send('storePicture', [['url', link]]);
        }
    };

    mraid.createCalendarEvent = function (event) {
        if (!isObject(event)) {
            fireError('createCalendarEvent needs an event object', 'createCalendarEvent');
            return;
        }
        send('createCalendarEvent', [['event', objectText(event, 0)]]);
    };

    mraid.playVideo = function (url) {
        var link = linkFrom(url, 'playVideo');
        if (link !== null) {
            send('playVideo', [['url', link]]);
        }
    };

    // ------------------------------------ what the native side calls (statements)

    // "ready", an MRAID event name, or "sizeChange:width=<w>,height=<h>".
    // Ready is announced once per page, however often the native side repeats it.
    // The size a "sizeChange:..." event names is the screen's; the ad hears
    // the size of its own view, as getCurrentPosition() gives it.
    mraid.fireEvent = function (event) {
        var name = String(event);
        if (SIZE_CHANGE_EVENT.test(name)) {
            announceLater();
        } else if (name === 'ready') {
            closeNativeStartup();
            if (!readyFired) {
                readyFired = true;
                readyDue = true;
                announceLater();
            }
        } else if (contains(EVENTS, name)) {
            fire(name, []);
        }
    };

    mraid.fireErrorEvent = function (message, action) {
        fireError(message, action);
    };

    mraid.setViewable = function (isViewable) {
        viewable = isViewable === true;
        announceLater();
    };

    mraid.setSupports = function (feature, isSupported) {
        openNativeStartup();
        supportedFeatures[String(feature)] = isSupported === true;
    };

    mraid.setPlacementType = function (type) {
        placementType = word(type, PLACEMENT_TYPES, placementType);
    };

    mraid.setState = function (newState) {
        if (contains(STATES, newState)) {
            state = newState;
            announceLater();
        }
    };

    mraid.setScreenSize = function (size) {
        screenSize = sizeFrom(size, screenSize);
    };

    mraid.setMaxSize = function (size) {
        maxSize = sizeFrom(size, maxSize);
    };

    // A new size of the ad's own area is a size change for the page.
    mraid.setCurrentPosition = function (position) {
        currentPosition = rectFrom(position, currentPosition);
        announceLater();
    };

    mraid.setDefaultPosition = function (position) {
        defaultPosition = rectFrom(position, defaultPosition);
    };

    global.mraid = mraid;

    // The page has a new size or orientation: the native side recomputes the ad's position.
    if (typeof global.addEventListener === 'function') {
        global.addEventListener('resize', function () {
            send('updateCurrentPosition');
        }, false);
    }

    send('init');
}(this));
