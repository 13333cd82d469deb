/*
 * Builds the markup of the demo's ads as strings and paints its one banner image. Paths on the
 * server pass through the caller's URL function, so the links fit whatever host and port is in
 * use. Tracking paths carry the scenario's name, which lets a recorded hit be matched to its ad.
 * The wrapper and the in-line video share one helper for their tracking events but use different
 * path names, so their hits can be told apart.
 */
#include "DemoCreatives.h"

#include <algorithm>

#include "Canvas.h"

namespace demo::creatives {

std::string mraidBannerHtml(const UrlOf& at) {
    const std::string landing = at("/landing/html-banner");
    // The html delimiter is needed because the markup contains )" in places such as
    // onclick="grow()", which would end a plain raw string. The literal is split once to put the
    // landing URL inside mraid.open. The extra content follows the stateChange event, not the tap,
    // so it is hidden again however the ad leaves the expanded state.
    return R"html(<html><head><script src="mraid.js"></script>
<style>body{margin:0;font:14px sans-serif}#ad{background:#1d6fb8;color:#fff;height:50px;line-height:50px;text-align:center}
#more{display:none;padding:20px}</style></head>
<body><div id="ad" onclick="grow()">BrontalZel demo: tap to expand</div>
<div id="more"><p>The expanded ad.</p><a href="#" onclick="mraid.open(')html" + landing + R"html(')">Visit the advertiser</a>
<a href="#" onclick="mraid.close()">Close</a></div>
<script>
function grow() { mraid.expand(); }
mraid.addEventListener('stateChange', function (state) {
  document.getElementById('more').style.display = state === 'expanded' ? 'block' : 'none';
});
</script></body></html>)html";
}

std::string landingPageHtml(const std::string& scenario) {
    return "<html><body><h1>The advertiser</h1><p>Reached from the " + scenario + " ad.</p><a href=\"" +
           appStoreLink() + "\">Get the app</a></body></html>";
}

std::string appStoreLink() { return "https://apps.apple.com/app/brontalzel-demo/id1234567890"; }

const std::string& bannerPng() {
    // Painted on the first call and kept until the program ends. Initialising a static local is
    // thread-safe, so server threads may ask for it at the same time, and the returned reference
    // stays valid.
    static const std::string png = [] {
        constexpr int kWidth = 320, kHeight = 50;
        Canvas canvas(kWidth, kHeight, Rgba{20, 110, 80, 255});
        // Sixteen faint stripes, 10 pixels wide, at 0, 20 and so on up to 300.
        for (int stripe = 0; stripe < kWidth; stripe += 20) {
            canvas.fillRect(stripe, 0, 10, kHeight, Rgba{255, 255, 255, 28});
        }
        const std::string text = "BRONTALZEL DEMO  IMAGE BANNER";
        // The width at size 1 is the scale's divisor: the text may fill 300 pixels, leaving 10 on
        // either side, but grows to size 2 at most. A width of 200 would give 1.5.
        const double size = std::min(2.0, (kWidth - 20) / Canvas::textWidth(text, 1));
        // Half of the space left over goes before the text. At size 2 it is 14 pixels high and
        // starts at row 18.
        canvas.drawText(text, (kWidth - Canvas::textWidth(text, size)) / 2, (kHeight - Canvas::textHeight(size)) / 2,
                        size, Rgba{255, 255, 255, 255});
        // Drawn last, so the frame covers the ends of the stripes.
        canvas.strokeRect(0, 0, kWidth, kHeight, Rgba{255, 220, 0, 255}, 2);
        return canvas.encodePng();
    }();
    return png;
}

namespace {

// A tracking event whose hit lands on /track/<scenario>/<name>.
std::string tracking(const UrlOf& at, const std::string& scenario, const std::string& event, const std::string& name) {
    // CDATA lets a URL contain & without escaping. The event and the path name are separate
    // because the wrapper reports "start" as "wrapper-start".
    return "<Tracking event=\"" + event + "\"><![CDATA[" + at("/track/" + scenario + "/" + name) + "]]></Tracking>";
}

}  // namespace

std::string vastInline(const UrlOf& at, const std::string& scenario, const std::string& mediaPath) {
    std::string events;
    for (const char* event : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "pause", "resume"}) {
        events += tracking(at, scenario, event, event);
    }
    // The duration is written out here and has to agree with kVideoSeconds. The impression path
    // differs from the one in the ad record, so the two are counted apart. A click goes straight
    // to the landing page, without the /click/ redirect.
    return "<VAST version=\"2.0\"><Ad id=\"demo-video\"><InLine><AdSystem>BrontalZel demo</AdSystem>"
           "<AdTitle>Demo video</AdTitle><Impression><![CDATA[" +
           at("/track/" + scenario + "/vast-impression") +
           "]]></Impression><Creatives><Creative><Linear><Duration>00:00:30</Duration><TrackingEvents>" + events +
           "</TrackingEvents><VideoClicks><ClickThrough><![CDATA[" + at("/landing/" + scenario) +
           "]]></ClickThrough></VideoClicks><MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" "
           "width=\"640\" height=\"360\"><![CDATA[" +
           at(mediaPath) + "]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

std::string vastWrapper(const UrlOf& at, const std::string& scenario, const std::string& tagPath) {
    // The wrapper's own impression and start event come on top of those in the document it points
    // to.
    return "<VAST version=\"2.0\"><Ad id=\"demo-wrapper\"><Wrapper><AdSystem>BrontalZel demo</AdSystem>"
           "<VASTAdTagURI><![CDATA[" +
           at(tagPath) + "]]></VASTAdTagURI><Impression><![CDATA[" + at("/track/" + scenario + "/wrapper-impression") +
           "]]></Impression><Creatives><Creative><Linear><TrackingEvents>" +
           tracking(at, scenario, "start", "wrapper-start") +
           "</TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>";
}

std::string mediationMarker(const std::string& placementId) {
    // The size is fixed at the banner's 320 by 50.
    return "<ClientSideMediation placementId=\"" + placementId + "\" width=\"320\" height=\"50\"/>";
}

std::string emptyMarker(const UrlOf& at) {
    return "<a href=\"" + at("/click/empty") + "\"><img src=\"" + at("/default/empty.gif") + "\"></a>";
}

}  // namespace demo::creatives
