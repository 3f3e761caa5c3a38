#pragma once

// The three link buttons open the maker's pages in the desktop's browser. The defaults are
// placeholders under nyxor.example; every release sets its own addresses in the configuration.
namespace LinkButtons {
void openWebPage();
void openFacebookPage();
void openYoutubePage();
} // namespace LinkButtons
