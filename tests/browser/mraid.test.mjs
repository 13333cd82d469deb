// The MRAID page script as ads meet it: the page the web view agent builds,
// in headless Chromium, with the library's own native side answering.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { AdPage, launchBrowser } from './harness.mjs';

// Writes down every event with what a listener reads inside it: the state
// and the size of the ad's own view.
const RECORDER = `
<script>
window.heard = [];
['ready', 'stateChange', 'sizeChange', 'viewableChange', 'error'].forEach(function (name) {
    mraid.addEventListener(name, function () {
        var position = mraid.getCurrentPosition();
        heard.push(name + '(' + Array.prototype.slice.call(arguments).join(',') + ') ' +
            mraid.getState() + ' ' + position.width + 'x' + position.height);
    });
});
</script>`;
const BANNER = `${RECORDER}<div style="width:320px;height:50px">Our banner</div>`;

let chromium;
const pages = [];

before(async () => {
    chromium = await launchBrowser();
});

after(async () => {
    for (const ad of pages) {
        const exit = await ad.close();
        assert.deepEqual(exit, { code: 0, signal: null }, 'the native side ended cleanly');
    }
    await chromium.close();
});

async function openAd(creative = BANNER) {
    const ad = await AdPage.open(chromium.browser, creative);
    pages.push(ad);
    return ad;
}

// What the listeners heard since the last look.
async function heard(ad) {
    return ad.read('heard.splice(0, heard.length)');
}

function assertNoScriptError(ad) {
    assert.deepEqual(ad.pageErrors, []);
    assert.deepEqual(ad.consoleErrors, []);
}

describe('the start-up', () => {
    test('the ad is ready in the default state and the getters tell its own view', async () => {
        const ad = await openAd();
        assert.deepEqual(ad.commands, ['mraid://init']);
        assert.deepEqual(await heard(ad), [
            'stateChange(default) default 320x50',
            'sizeChange(320,50) default 320x50',
            'viewableChange(true) default 320x50',
            'ready() default 320x50',
        ]);
        assert.deepEqual(await ad.read(`({
            state: mraid.getState(), placement: mraid.getPlacementType(), viewable: mraid.isViewable(),
            version: mraid.getVersion(), screen: mraid.getScreenSize(), max: mraid.getMaxSize(),
            current: mraid.getCurrentPosition(), default: mraid.getDefaultPosition(),
            expand: mraid.getExpandProperties(), orientation: mraid.getOrientationProperties() })`), {
            state: 'default', placement: 'inline', viewable: true, version: '2.0',
            screen: { width: 320, height: 568 }, max: { width: 320, height: 568 },
            current: { x: 0, y: 0, width: 320, height: 50 }, default: { x: 0, y: 0, width: 320, height: 50 },
            expand: { width: 320, height: 568, useCustomClose: false, isModal: true },
            orientation: { allowOrientationChange: true, forceOrientation: 'none' },
        });
        assertNoScriptError(ad);
    });
});

describe('expand and close', () => {
    test('each listener reads the finished outcome, and hears each change once', async () => {
        const ad = await openAd();
        await heard(ad);

        await ad.run('mraid.expand()');
        assert.deepEqual(await heard(ad), [
            'stateChange(expanded) expanded 320x568',
            'sizeChange(320,568) expanded 320x568',
        ]);
        assert.deepEqual(ad.hostHeard, ['didExpand']);

        await ad.run('mraid.close()');
        assert.deepEqual(await heard(ad), [
            'stateChange(default) default 320x50',
            'sizeChange(320,50) default 320x50',
        ]);
        assert.deepEqual(ad.hostHeard, ['didExpand', 'didCollapse']);
        assert.deepEqual(ad.commands, ['mraid://init', 'mraid://expand', 'mraid://close']);
        assertNoScriptError(ad);
    });

    test('a two-part expand is refused in the page, so the ad can fall back', async () => {
        const ad = await openAd();
        await heard(ad);
        await ad.run("mraid.expand('http://ads.example/big.html')");
        const events = await heard(ad);
        assert.equal(events.length, 1);
        assert.match(events[0], /^error\(.*,expand\) default 320x50$/);
        assert.deepEqual(ad.commands, ['mraid://init']);
    });
});

describe('resize', () => {
    test('what the native side could not honour is refused before it is sent', async () => {
        const ad = await openAd();
        await heard(ad);
        const refused = [
            '{width: 40, height: 250, offsetX: 0, offsetY: 0}',
            '{width: 300, height: 49, offsetX: 0, offsetY: 0}',
            '{width: 400, height: 250, offsetX: 0, offsetY: 0}',
            '{width: 300, height: 600, offsetX: 0, offsetY: 0}',
            '{width: 300, height: 250, offsetX: 0, offsetY: -10, allowOffscreen: true}',
            "{width: 300, height: 250, offsetX: 50, offsetY: 0, allowOffscreen: true, customClosePosition: 'top-right'}",
        ];
        for (const properties of refused) {
            await ad.run(`mraid.setResizeProperties(${properties})`);
            const events = await heard(ad);
            assert.equal(events.length, 1, properties);
            assert.match(events[0], /^error\(.*,setResizeProperties\) default 320x50$/, properties);
        }
        assert.deepEqual(ad.commands, ['mraid://init'], 'nothing refused was sent');
        assert.equal((await ad.read('mraid.getResizeProperties()')).width, 0);

        // With no properties taken, the native side refuses the resize itself.
        await ad.run('mraid.resize()');
        assert.deepEqual(await heard(ad), ['error(Size required in resizeProperties.,resize) default 320x50']);
    });

    test('a valid resize takes the ad to its new size, and close brings it back', async () => {
        const ad = await openAd();
        await heard(ad);
        await ad.run('mraid.setResizeProperties({width: 300, height: 250, offsetX: 10, offsetY: 0}); mraid.resize()');
        assert.deepEqual(await heard(ad), [
            'stateChange(resized) resized 300x250',
            'sizeChange(300,250) resized 300x250',
        ]);
        assert.deepEqual(ad.commands, ['mraid://init',
            'mraid://setResizeProperties?width=300&height=250&offsetX=10&offsetY=0&customClosePosition=top-right&allowOffscreen=false',
            'mraid://resize']);

        await ad.run('mraid.close()');
        assert.deepEqual(await heard(ad), [
            'stateChange(default) default 320x50',
            'sizeChange(320,50) default 320x50',
        ]);
        assertNoScriptError(ad);
    });
});

describe('listeners', () => {
    test('one that throws is reported on the console and the others still hear the event', async () => {
        const ad = await openAd(`${BANNER}
<script>
mraid.addEventListener('ready', function () { throw new Error('the ad has a bug'); });
mraid.addEventListener('ready', function () { window.secondHeard = true; });
</script>`);
        assert.equal(await ad.read('window.secondHeard'), true);
        assert.deepEqual(ad.pageErrors, []);
        assert.equal(ad.consoleErrors.length, 1);
        assert.match(ad.consoleErrors[0], /"ready"/);
    });
});

describe('the user decides', () => {
    test('a script alone opens nothing and plays nothing', async () => {
        const ad = await openAd();
        await heard(ad);
        await ad.run("mraid.open('https://ads.example/landing'); mraid.playVideo('https://ads.example/a.mp4')");
        const events = await heard(ad);
        assert.equal(events.length, 2);
        assert.match(events[0], /^error\(.*,open\) default 320x50$/);
        assert.match(events[1], /^error\(.*,playVideo\) default 320x50$/);
        assert.deepEqual(ad.hostHeard, []);
    });

    test('a tap allows one open, with its link escaped as the native side needs it', async () => {
        const ad = await openAd();
        await heard(ad);
        await ad.tap();
        await ad.run("mraid.open('tel:+1 555 0100')");
        await ad.run("mraid.open('tel:+1 555 0199')");
        const events = await heard(ad);
        assert.equal(events.length, 1);
        assert.match(events[0], /^error\(.*,open\) default 320x50$/, 'the second open had no tap of its own');
        assert.deepEqual(ad.hostHeard, ['clickToAction 1 tel:+1%20555%200100']);
    });
});
