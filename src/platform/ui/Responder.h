#pragma once

#include <memory>

namespace brontalzel::platform {

// A link of the responder chain: views answer their controller or superview, a controller
// answers its view's superview, a window answers the application.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

protected:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
};

}  // namespace brontalzel::platform
