/*
 * Reduces the system clock to local day, hour and minute, giving no value when either library call
 * fails.
 */
#include "context/local_time.h"

#include <ctime>

namespace gclkgamma {

std::optional<LocalTime> systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &now) != 0) {
        return std::nullopt;
    }
#else
    // Fills this call's own tm; plain localtime() would share one static buffer between threads.
    if (localtime_r(&now, &local) == nullptr) {
        return std::nullopt;
    }
#endif
    return LocalTime{local.tm_mday, local.tm_hour, local.tm_min};
}

}  // namespace gclkgamma
