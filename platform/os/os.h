// What the operating system tells the game: the user's language.
#pragma once

#include <string>

namespace platform {

// The two-letter language code of the user's locale (LC_ALL, then LC_MESSAGES, then LANG),
// lower case; "en" for the C/POSIX locale or when nothing is set.
std::string SystemLanguageCode();

// Same rule applied to one locale string such as "pt_BR.UTF-8" or "sv".
std::string LanguageCodeOfLocale(const std::string& locale);

}  // namespace platform
