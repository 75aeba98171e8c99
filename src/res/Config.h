// Built-in values of this build: web addresses and the Linux counterparts of platform defaults.
#pragma once

namespace config {

// The maker's home page, the online help page and the sibling project's page.
constexpr const char* kHomePageUrl = "https://www.quelbrix.example/";
constexpr const char* kOnlineHelpUrl = "https://www.quelbrix.example/morvane/help/";
constexpr const char* kProjectUrl = "https://www.quelbrix.example/veska/";

// Platform defaults of the settings.
constexpr const char* kDefaultCommand = "/usr/bin/perl -wc";
constexpr const char* kDefaultRootDir = "/var/www/html";
constexpr const char* kDefaultServer = "localhost";
constexpr const char* kDefaultExt = "txt";
constexpr const char* kTempPrefix = "~mv";
constexpr char kPathSeparator = '/';

// The maker's key and the program name under which the store keeps its values.
constexpr const char* kMakerKey = "Quelbrix";

// The desktop entry's name and the AppStream id: the maker's domain reversed.
constexpr const char* kDesktopId = "example.quelbrix.Morvane";

}  // namespace config
