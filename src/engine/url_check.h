// Which addresses may be handed to the system browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Empty when `address` is an http:// or https:// address with a non-empty host and no
// whitespace or control characters; otherwise why it is refused. The reason names at most the
// scheme, never the rest of the address.
std::optional<std::string> url_refusal(std::string_view address);

}  // namespace engine
