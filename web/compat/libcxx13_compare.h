// Three-way comparison for the library types that libc++ 13 (Debian's Emscripten 3.1.6) does
// not give one yet. The engine defaults operator<=> on small keys that hold strings; without
// these the defaulted operator is deleted and std::map cannot order the keys. web/CMakeLists.txt
// force-includes this file in the browser build only; newer libraries bring their own.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class C, class T, class A>
inline strong_ordering operator<=>(const basic_string<C, T, A>& a, const basic_string<C, T, A>& b) noexcept {
    const int c = a.compare(b);
    return c < 0 ? strong_ordering::less : c > 0 ? strong_ordering::greater : strong_ordering::equal;
}

template <class C, class T>
inline strong_ordering operator<=>(basic_string_view<C, T> a, basic_string_view<C, T> b) noexcept {
    const int c = a.compare(b);
    return c < 0 ? strong_ordering::less : c > 0 ? strong_ordering::greater : strong_ordering::equal;
}

}  // namespace std
#endif
