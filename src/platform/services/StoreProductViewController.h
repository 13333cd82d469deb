#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

class StoreProductViewController;

// The key of the store item identifier among the load parameters.
inline constexpr const char* kStoreProductParameterITunesItemIdentifier = "id";
inline constexpr const char* kStoreErrorDomain = "SKErrorDomain";
inline constexpr int64_t kStoreErrorProductNotAvailable = 5;

// What the sheet tells its delegate (held weakly); an empty member is not implemented.
struct StoreProductViewControllerDelegate {
    // The user closed the sheet; the delegate dismisses it.
    std::function<void(const std::shared_ptr<StoreProductViewController>&)> productViewControllerDidFinish;
};

// The store's product page inside the app. Loading is simulated: any
// positive item identifier loads.
class StoreProductViewController : public ViewController {
public:
    using LoadCompletion = std::function<void(bool loaded, std::optional<Error> error)>;

    static std::shared_ptr<StoreProductViewController> create();

    // The completion, when given, runs on the main loop.
    void loadProductWithParameters(const std::map<std::string, int64_t>& parameters, LoadCompletion completion = {});
    // The item asked for by the last load, loaded or not.
    std::optional<int64_t> productIdentifier() const { return productIdentifier_; }
    bool isProductLoaded() const { return loaded_; }

    std::shared_ptr<StoreProductViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<StoreProductViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Environment face (host shell, demo, tests) ----
    // The user taps the sheet's Done: the delegate hears it.
    void finish();

private:
    StoreProductViewController() = default;

    std::optional<int64_t> productIdentifier_;
    bool loaded_ = false;
    uint64_t loadGeneration_ = 0;
    std::weak_ptr<StoreProductViewControllerDelegate> delegate_;
};

}  // namespace brontalzel::platform
