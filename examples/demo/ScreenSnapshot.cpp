/*
 * Paints the windows of the main screen into a bitmap, as a sketch of what a user would see.
 * render first lets the Painter note the store sheets of all windows, then has it walk each view
 * tree, parents before subviews, so that later views cover earlier ones. View geometry is in
 * points and is multiplied by the screen's scale before it reaches the canvas. The Painter holds
 * the canvas and the names by reference, so both must outlive it.
 */
#include "ScreenSnapshot.h"

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

using namespace brontalzel;
using platform::Rect;
using platform::View;

Rgba fromColor(const platform::Color& color) {
    // Clamping comes first because a value outside 0 to 1 would wrap in the cast to a byte; 0.5
    // gives 127.5, which rounds to 128.
    const auto byte = [](double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return Rgba{byte(color.red()), byte(color.green()), byte(color.blue()), byte(color.alpha())};
}

// The words a person would read on the page: no tags, scripts or styles.
std::string visibleText(const std::string& page) {
    // Tags and line breaks turn into a single space, and none is added at the start or after
    // another space: "<b>Hi</b>\n<i>you</i>" gives "Hi you ". Character entities are left as
    // written.
    std::string text;
    size_t at = 0;
    while (at < page.size()) {
        if (page[at] != '<') {
            const char c = page[at++];
            if (c == '\n' || c == '\t' || c == '\r') {
                if (!text.empty() && text.back() != ' ') text += ' ';
            } else {
                text += c;
            }
            continue;
        }
        for (const char* block : {"script", "style"}) {
            const std::string open = std::string("<") + block;
            if (page.compare(at, open.size(), open) == 0) {
                // Jumps to the closing tag, which the search for '>' below then consumes like any
                // other tag. A block that is never closed swallows the rest of the page.
                const size_t end = page.find(std::string("</") + block, at);
                at = end == std::string::npos ? page.size() : end;
            }
        }
        const size_t close = page.find('>', at);
        at = close == std::string::npos ? page.size() : close + 1;
        if (!text.empty() && text.back() != ' ') text += ' ';
    }
    const size_t first = text.find_first_not_of(' ');
    // At most 60 bytes are kept, since the text only has to serve as a caption.
    return first == std::string::npos ? std::string() : text.substr(first, 60);
}

class Painter {
public:
    Painter(Canvas& canvas, double scale, const ScreenSnapshot::Names& names)
        : canvas_(canvas), scale_(scale), names_(names) {}

    // The store sheet is a controller of the platform with nothing of its
    // own to draw: it is painted as a sheet with its item.
    void noteSheets(const std::shared_ptr<platform::Window>& window) {
        const auto root = window ? window->rootViewController() : nullptr;
        if (!root) return;
        for (const auto& controller : root->presentationChain()) {
            const auto sheet = std::dynamic_pointer_cast<platform::StoreProductViewController>(controller);
            if (!sheet || !sheet->isViewLoaded()) continue;
            const auto item = sheet->productIdentifier();
            // The view's address is just a key that paintView looks up, so the sheets must be
            // noted before the painting starts. A sheet without a loaded view was passed over
            // above.
            sheets_[sheet->view().get()] = "App Store sheet, item " + (item ? std::to_string(*item) : "?") + "  [Done]";
        }
    }

    void paintTree(const std::shared_ptr<View>& view) {
        // A hidden or nearly transparent view takes its whole subtree with it. Above the threshold
        // the view's alpha does not affect the colours painted.
        if (!view || view->isHidden() || view->alpha() <= 0.01) return;
        paintView(*view);
        for (const auto& subview : view->subviews()) paintTree(subview);
        paintName(*view);
    }

private:
    Rect onScreen(const View& view) const {
        // With no target view the conversion yields coordinates outside any view's own system; at
        // scale 2 an x of 10 points becomes pixel 20.
        const Rect rect = view.convertRectToView(view.bounds(), nullptr);
        return Rect(rect.x() * scale_, rect.y() * scale_, rect.width() * scale_, rect.height() * scale_);
    }

    void image(const std::shared_ptr<platform::Image>& picture, const Rect& where) {
        if (picture) canvas_.drawBitmap(picture->rgba(), picture->pixelWidth(), picture->pixelHeight(), where.x(),
                                        where.y(), where.width(), where.height());
    }

    void caption(const std::string& text, const Rect& where, Rgba colour) {
        if (text.empty() || where.width() < 8 || where.height() < 8) return;
        double size = scale_ * 1.5;
        while (size > 1 && Canvas::textWidth(text, size) > where.width() - 4) size -= 0.5;
        canvas_.drawText(text, where.x() + 3 * scale_, where.y() + 3 * scale_, size, colour);
    }

    void paintView(const View& view) {
        const Rect where = onScreen(view);
        if (where.width() <= 0 || where.height() <= 0) return;
        const auto& background = view.backgroundColor();
        if (background && !background->isPattern()) canvas_.fillRect(where.x(), where.y(), where.width(),
                                                                      where.height(), fromColor(*background));
        if (background && background->isPattern()) image(background->pattern(), where);

        if (const auto* web = dynamic_cast<const platform::WebView*>(&view)) {
            canvas_.fillRect(where.x(), where.y(), where.width(), where.height(), Rgba{29, 111, 184, 235});
            std::string words = visibleText(web->pageText());
            // A page without readable text is identified by the URL it was requested from.
            if (words.empty() && web->request()) words = "web page " + web->request()->urlText;
            caption(words.empty() ? std::string("web page") : words, where, Rgba{255, 255, 255, 255});
            outline(where, Rgba{10, 60, 120, 255});
        } else if (const auto* picture = dynamic_cast<const platform::ImageView*>(&view)) {
            // The image goes where the image view says it shows it, which need not be its whole
            // frame.
            const Rect shown = picture->convertRectToView(picture->displayedImageRect(), nullptr);
            image(picture->image(), Rect(shown.x() * scale_, shown.y() * scale_, shown.width() * scale_,
                                         shown.height() * scale_));
        } else if (const auto* button = dynamic_cast<const platform::Button*>(&view)) {
            image(button->currentBackgroundImage(), where);
            image(button->currentImage(), where);
            // A button without any image would otherwise leave no trace, so its frame and title
            // are drawn instead.
            if (!button->currentImage() && !button->currentBackgroundImage()) {
                outline(where, Rgba{200, 30, 30, 160});
                if (const auto title = button->currentTitle()) caption(*title, where, Rgba{200, 30, 30, 255});
            }
        } else if (const auto* bar = dynamic_cast<const platform::Toolbar*>(&view)) {
            paintToolbar(*bar, where);
        } else if (const auto* label = dynamic_cast<const platform::Label*>(&view)) {
            outline(where, Rgba{128, 128, 128, 160});
            if (label->text()) {
                caption(*label->text(), where,
                        label->textColor() ? fromColor(*label->textColor()) : Rgba{0, 0, 0, 255});
            }
        } else if (!dynamic_cast<const platform::Window*>(&view)) {
            // Any other view shows its frame, so empty containers can be seen too.
            outline(where, Rgba{128, 128, 128, 90});
        }
        // Painted after the view's own look, so that the sheet covers it; subviews still come on
        // top.
        const auto sheet = sheets_.find(&view);
        if (sheet != sheets_.end()) {
            canvas_.fillRect(where.x(), where.y(), where.width(), where.height(), Rgba{236, 236, 240, 250});
            caption(sheet->second, where, Rgba{20, 20, 20, 255});
        }
    }

    // Over what the view holds, so that the name stays readable.
    void paintName(const View& view) {
        const auto name = names_.find(&view);
        if (name == names_.end()) return;
        const Rect where = onScreen(view);
        outline(where, Rgba{230, 150, 0, 255});
        // Just above the view when there is room, so it covers nothing of the ad.
        const double size = scale_ * 1.5;
        // Room for the text plus a gap of 2 points. A view at the very top gives a negative value,
        // and its name then goes inside it.
        const double above = where.y() - Canvas::textHeight(size) - 2 * scale_;
        if (above >= 0) {
            canvas_.drawText(name->second, where.x() + 2 * scale_, above, size, Rgba{230, 150, 0, 255});
        } else {
            caption(name->second, where, Rgba{230, 150, 0, 255});
        }
    }

    void paintToolbar(const platform::Toolbar& bar, const Rect& where) {
        canvas_.fillRect(where.x(), where.y(), where.width(), where.height(), Rgba{60, 60, 66, 255});
        std::vector<std::shared_ptr<platform::Image>> images;
        for (const auto& item : bar.items()) {
            if (item && item->image()) images.push_back(item->image());
        }
        if (images.empty()) return;
        // Icons take 80% of the bar's height but at most 24 points: at scale 2, a bar 88 pixels
        // high gives min(70.4, 48) = 48.
        const double side = std::min(where.height() * 0.8, 24 * scale_);
        // Each image gets an equal share of the width and is centred in it. With 640 pixels and 4
        // images the step is 160, so the first icon of 48 starts 56 pixels in. Items without an
        // image take no share.
        const double step = where.width() / static_cast<double>(images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            image(images[i], Rect(where.x() + step * i + (step - side) / 2, where.y() + (where.height() - side) / 2,
                                  side, side));
        }
    }

    void outline(const Rect& where, Rgba colour) {
        // At least one pixel wide, because a scale below 1 would be cut to 0.
        canvas_.strokeRect(where.x(), where.y(), where.width(), where.height(), colour,
                           std::max(1, static_cast<int>(scale_)));
    }

    Canvas& canvas_;
    double scale_;
    const ScreenSnapshot::Names& names_;
    std::map<const View*, std::string> sheets_;
};

}  // namespace

Canvas ScreenSnapshot::render(const Names& names) {
    const platform::Screen& screen = platform::Screen::mainScreen();
    const double scale = screen.scale();
    // Rounded to whole pixels, on a black ground that shows wherever no window paints.
    Canvas canvas(static_cast<int>(std::lround(screen.bounds().width() * scale)),
                  static_cast<int>(std::lround(screen.bounds().height() * scale)), Rgba{0, 0, 0, 255});
    Painter painter(canvas, scale, names);
    const auto windows = platform::Application::sharedApplication().windows();
    for (const auto& window : windows) painter.noteSheets(window);
    for (const auto& window : windows) painter.paintTree(window);
    return canvas;
}

// Renders the screen as it is at this moment and passes on whether the PNG could be written.
bool ScreenSnapshot::write(const std::filesystem::path& path, const Names& names) {
    return render(names).writePng(path);
}

}  // namespace demo
