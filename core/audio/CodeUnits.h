#pragma once

#include <QAnyStringView>

#include <type_traits>

namespace doduvadiv {

// Runs `scan(units, length)` over the text's own code units: UTF-16 as
// char16_t, UTF-8 as bytes. Latin-1 text, which our stores never hold,
// answers false without a scan.
template <typename Scan> bool scanCodeUnits(QAnyStringView text, Scan scan) {
    return text.visit([&](auto view) -> bool {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return scan(view.utf16(), view.size());
        else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
            return false;
        else
            return scan(reinterpret_cast<const uchar *>(view.data()), view.size());
    });
}

} // namespace doduvadiv
