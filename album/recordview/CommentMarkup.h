#pragma once
// The light markup of record comments and how it becomes the record view's HTML.
//
// Markup: "[b]", "[i]", "[u]", "[code]" pairs; "[url]address[/url]" and
// "[url=address]text[/url]" links; "[img]picture[/img]" (a picture of the project, or an
// address with "://" shown as a link); and the 21 smiley codes below, shown as the smiley
// pictures "smile:0" to "smile:20".

#include <QString>

#include <functional>

namespace recordview {

constexpr int kSmileyCount = 21;
// The smiley codes by index: ":D", ":)", ":(", ":o", ":shock:", ":?", "8)", ":lol:", ":x:",
// ":P", ":oops:", ":cry:", ":evil:", ":twisted:", ":roll:", ":wink:", ":!:", ":?:", ":idea:",
// ":arrow:", ":|".
QString SmileyCode(int index);

// The HTML of a comment, converted in this order (case-sensitive):
//  1. ";)" becomes ":wink:";
//  2. smiley codes from index 20 down to 0 become <img src="smile:i"> (so ":?:" goes before
//     ":?");
//  3. "[url]A[/url]" becomes <a href="A">A</a>; a "[url]" without a later "[/url]" becomes
//     "url=";
//  4. "[url=A]T[/url]" becomes <a href="A">T</a>; a "[url=" without a later "[/url]" (or
//     without "]" before it) becomes "url=";
//  5. every remaining "[/url]" becomes "</a>";
//  6. "[img]N[/img]" becomes <a href="F"> followed by N as text when N holds "://", otherwise
//     by <img src="F" width=200 height=200>, then </a>, where F is resolvePicture(N); an
//     "[img]" without a later "[/img]" becomes "img=";
//  7. every remaining "[/img]" is removed;
//  8. [b] [/b] [u] [/u] [i] [/i] [code] [/code] become the HTML tags of the same names.
// Text taken into an address or a link is not converted again: a tag inside it stays as
// written.
QString ConvertCommentMarkup(const QString& text,
                             const std::function<QString(const QString&)>& resolvePicture);

// The text that replaces a selection wrapped in a tag pair: the text unchanged when it is
// empty or already holds the closing tag; open + text + close otherwise, with a trailing blank
// of the selection kept after the closing tag ("Hello " -> "[b]Hello[/b] ").
QString WrapInTags(const QString& open, const QString& close, const QString& text);

}  // namespace recordview
