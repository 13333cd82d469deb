/*
 * Simulates loading a store product: the request is recorded at once and its outcome is decided
 * later in a main-loop task. A generation counter lets a newer load cancel the older ones still
 * queued.
 */
#include "platform/services/StoreProductViewController.h"

#include "platform/foundation/RunLoop.h"

namespace brontalzel::platform {

std::shared_ptr<StoreProductViewController> StoreProductViewController::create() {
    return std::shared_ptr<StoreProductViewController>(new StoreProductViewController());
}

void StoreProductViewController::loadProductWithParameters(const std::map<std::string, int64_t>& parameters,
                                                           LoadCompletion completion) {
    const auto found = parameters.find(kStoreProductParameterITunesItemIdentifier);
    // Without the identifier key the product is none, which the queued task reports as not
    // available.
    productIdentifier_ = found == parameters.end() ? std::nullopt : std::optional<int64_t>(found->second);
    loaded_ = false;
    // If two loads are made before the loop runs, they get generations 1 and 2. The first task
    // then finds 2, not 1, and returns without calling its completion.
    const uint64_t generation = ++loadGeneration_;
    // The queued task holds the controller weakly, so a pending load does not keep a closed sheet
    // alive.
    std::weak_ptr<StoreProductViewController> weak =
        std::static_pointer_cast<StoreProductViewController>(sharedController());
    RunLoop::main().post([weak, generation, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self || self->loadGeneration_ != generation) return;
        // An identifier of 0 or below does not load.
        self->loaded_ = self->productIdentifier_ && *self->productIdentifier_ > 0;
        if (!completion) return;
        if (self->loaded_) {
            completion(true, std::nullopt);
        } else {
            completion(false, Error::make(kStoreErrorDomain, kStoreErrorProductNotAvailable,
                                          "The requested product is not available in the store."));
        }
    });
}

void StoreProductViewController::finish() {
    auto delegate = delegate_.lock();
    if (delegate && delegate->productViewControllerDidFinish) {
        delegate->productViewControllerDidFinish(std::static_pointer_cast<StoreProductViewController>(sharedController()));
    }
}

}  // namespace brontalzel::platform
