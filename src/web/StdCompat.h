// What the C++20 library of emscripten 3.1.6 (its libc++) lacks and the
// engine uses: std::bit_cast, and floating-point std::from_chars and
// std::to_chars (declared only in its synopsis, so calls on a float or
// double pick the deleted bool overload). The web build includes this file
// before every source (cmake/WebBuild.cmake). The conversions come from the
// C library, which parses and prints floats correctly rounded in the "C"
// locale the program runs in: the same values the standard's functions
// give. Never part of the desktop build.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <bit>
#include <type_traits>
#include <version>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}
#endif

namespace mirelune_web {

// from_chars' grammar: no leading white space and no '+'; strtod's otherwise.
template <typename T, typename Parse>
from_chars_result Parse(const char* first, const char* last, T& value, Parse parse) {
    if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' ||
        *first == '\r' || *first == '\f' || *first == '\v')
        return {first, errc::invalid_argument};
    const string text(first, last);  // strtod needs the end marked
    char* end = nullptr;
    errno = 0;
    const T parsed = parse(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE) return {ptr, errc::result_out_of_range};
    value = parsed;
    return {ptr, errc{}};
}

inline to_chars_result Print(char* first, char* last, const char* format, int precision, double value) {
    char buffer[64];
    const int n = snprintf(buffer, sizeof buffer, format, precision, value);
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buffer[i];
    return {first + n, errc{}};
}

// The fewest significant digits that read back as the same value.
template <typename T, typename Parse>
to_chars_result Shortest(char* first, char* last, T value, int maxDigits, Parse parse) {
    char buffer[64];
    for (int digits = 1; digits <= maxDigits; ++digits) {
        snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (parse(buffer, nullptr) == value || digits == maxDigits)
            return Print(first, last, "%.*g", digits, static_cast<double>(value));
    }
    return {last, errc::value_too_large};
}

}  // namespace mirelune_web

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return mirelune_web::Parse(first, last, value, strtof);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return mirelune_web::Parse(first, last, value, strtod);
}

inline to_chars_result to_chars(char* first, char* last, float value) {
    return mirelune_web::Shortest(first, last, value, 9, strtof);
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return mirelune_web::Shortest(first, last, value, 17, strtod);
}

inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    const char* pattern = format == chars_format::fixed ? "%.*f" : format == chars_format::scientific ? "%.*e" : "%.*g";
    return mirelune_web::Print(first, last, pattern, precision, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    const char* pattern = format == chars_format::fixed ? "%.*f" : format == chars_format::scientific ? "%.*e" : "%.*g";
    return mirelune_web::Print(first, last, pattern, precision, value);
}

}  // namespace std
