#pragma once

#include <map>
#include <string>

namespace tavoni::fakebackend {

/// Where a figure's crop comes from: its page and its box as fractions of the page (left, top, right, bottom).
struct FigureCrop
{
    int pageNo = 0;
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

/// The images the backend would have made of a book's PDF, as PNG bytes by their address under the book:
/// "<page>/s.png" (160 wide) and "<page>/l.png" (800 wide) for every page, "fig/<id>.png" for every crop. They are
/// rendered from the PDF at `pdfPath`, or, when that is empty, from an A4 PDF of `pageCount` pages written here, each
/// carrying as many squares as its number, since the fake has no fonts to write with. A PDF that cannot be read gives
/// none.
std::map<std::string, std::string> renderBookImages(
    int pageCount, const std::map<std::string, FigureCrop> &crops, const std::string &pdfPath = {});

} // namespace tavoni::fakebackend
