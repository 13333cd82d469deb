/*
 * Builds toolbar items and runs their actions. The title and system-item factories go through
 * createWithImage with a null image and then fill in their own field, so target and action are set
 * up in one place.
 */
#include "platform/ui/BarButtonItem.h"

namespace brontalzel::platform {

std::shared_ptr<BarButtonItem> BarButtonItem::createWithImage(std::shared_ptr<Image> image, int style,
                                                              std::weak_ptr<void> target, Action action) {
    auto item = std::shared_ptr<BarButtonItem>(new BarButtonItem());
    item->image_ = std::move(image);
    item->style_ = style;
    item->target_ = WeakTarget(std::move(target));
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithTitle(std::string title, int style,
                                                              std::weak_ptr<void> target, Action action) {
    auto item = createWithImage(nullptr, style, std::move(target), std::move(action));
    item->title_ = std::move(title);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithSystemItem(int systemItem, std::weak_ptr<void> target,
                                                                   Action action) {
    auto item = createWithImage(nullptr, kBarButtonItemStylePlain, std::move(target), std::move(action));
    item->systemItem_ = systemItem;
    return item;
}

// Returns true once the action has run, whatever it did; false means it was not called.
bool BarButtonItem::tap() {
    if (!enabled_ || !action_ || !target_.alive()) return false;
    // The local references and the copied callable last for the whole call, so an action that
    // drops the toolbar's last reference to this item does not destroy it while it runs.
    auto self = shared_from_this();
    auto keepAlive = target_.lock();
    auto action = action_;
    action(*this);
    return true;
}

}  // namespace brontalzel::platform
