/*
 * Turns a stored setting into a positive number of seconds.
 */
#include "links/link_timeout.h"

#include <charconv>
#include <optional>
#include <string>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"

namespace kq::links {

namespace {
constexpr int kDefaultTimeoutSeconds = 30;
}

int LinkTimeoutSeconds() {
    const std::optional<std::string> text = Settings().ReadValue("\\Internet", "Link Timeout");
    int seconds = 0;
    // from_chars stops at the first character that is no digit: "45s" gives 45, while "abc", "0",
    // "-5" or an overflowing number give 30.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), seconds).ec != std::errc() ||
        seconds <= 0)
        return kDefaultTimeoutSeconds;
    return seconds;
}

} // namespace kq::links
