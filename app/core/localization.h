#pragma once

#include <string>

// Texts of the user interface by '/'-separated key ("Menu/Items/Start") in the current language.
//
// One JSON file per language lies in the resource folder; its name contains the language code
// ("en-US.json"). A key's parts name nested members of the file's top-level object, and the
// member the last part names holds the text. Lookups may come from any thread; setLanguage
// replaces the texts under the same lock.
class Localization {
public:
    // Loads the first ".json" file of the resource folder whose stem contains the code and makes
    // the code current. Without such a file nothing changes. A matching file that is not valid
    // JSON throws the parser's error and changes nothing; so does an unreadable resource folder.
    static void setLanguage(const std::wstring& code);

    // The current language code; "en-US" until a language was loaded.
    static std::wstring getLanguage();

    // The key's text. A miss is logged as "Localization::getString failed: {}" and gives the key
    // itself, so a missing translation shows its key.
    static std::wstring getString(const std::string& key);

    // As getString, but a miss throws the JSON library's error.
    static std::wstring getString2(const std::string& key);
};
