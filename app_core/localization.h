#pragma once

// Localization, the texts of the user interface in the current language, looked up by key.

#include <cstddef>
#include <string>

#include <fmt/xchar.h>

// Texts of the user interface by '/'-separated key ("Menu/Items/Start") in the current language.
//
// One JSON file per language lies in the resource folder; its name contains the language code
// ("en-US.json"). A key's parts name nested members of the file's top-level object, and the
// member the last part names holds the text. Lookups may come from any thread; setLanguage
// replaces the texts under the same lock.
class Localization {
public:
    // The languages the program ships, in the order they are tried when the chosen one cannot
    // be loaded.
    static constexpr const wchar_t* languages[] = {L"en-US", L"de-DE"};

    // Loads the first ".json" file of the resource folder whose stem holds a language tag the
    // code names ("de-DE" by "de-DE" or "de", as in "lang-de-DE.json") and makes the code
    // current; a code that names no language file (empty, "w", "windows10") loads nothing.
    // Never throws: a missing, unreadable or invalid file is logged and the
    // texts loaded before stay; when none were loaded yet, the first other language that loads
    // is used (getLanguage then names it), and without any the keys are shown as texts.
    static void setLanguage(const std::wstring& code);

    // The current language code; "en-US" until a language was loaded.
    static std::wstring getLanguage();

    // The language the user chose: the code of the last setLanguage that loaded its file, or
    // that names a language the program ships (languages) even when its file could not be
    // loaded and another language is shown instead; "en-US" before. The window settings keep
    // this one, so a language file that is broken for a while does not change the user's
    // language for good.
    static std::wstring chosenLanguage();

    // The key's text. A miss gives the key itself, so a missing translation shows its key; it is
    // logged as "Localization::getString failed: {}" the first time (see firstReport).
    static std::wstring getString(const std::string& key);

    // As getString, but a miss is neither logged nor recorded: failure gets the JSON library's
    // error (and stays empty for a hit). For callers whose keys are not the program's own and
    // who report misses their own way: the overlay scripts.
    static std::wstring getString(const std::string& key, std::string& failure);

    // As getString, but a miss throws the JSON library's error.
    static std::wstring getString2(const std::string& key);

    // The key's text as a format text of the formatting library ("{}", or "{0}" and "{1}"),
    // filled in with the arguments. Never throws for the text: one that does not fit the
    // arguments (a field the library cannot read, such as "{:%Q}", or more fields than
    // arguments) is shown as it stands, and that is logged once per key.
    template <class... Args>
    static std::wstring format(const std::string& key, const Args&... args) {
        return formatText(key, getString(key), fmt::make_wformat_args(args...));
    }

    // True the first time it is asked for the key since the texts were loaded: a fault of a
    // text (missing, or not fit to be filled in) is logged once, not each time the text is used.
    // The record is bounded: it keeps the first max_reported_key_bytes of at most
    // max_reported_keys keys; once it is full, one line says so and further faults are not
    // logged until the texts are loaded again.
    static bool firstReport(const std::string& key);
    static constexpr std::size_t max_reported_keys = 1024;
    static constexpr std::size_t max_reported_key_bytes = 1024;

    // Back to the state at program start: no texts loaded, language "en-US", no fault reported.
    // For tests.
    static void reset();

private:
    static std::wstring formatText(const std::string& key, const std::wstring& text,
                                   fmt::wformat_args args);
};
