#pragma once
#include <filesystem>
#include <string>

class QWidget;

namespace px::WindowPicture {

// The window's content drawn by itself at its size on screen (as many pixels a point as its screen
// has) and written as PNG to `name` in `folder`, which is made when missing, replacing a picture
// of that name. The test runs that take these pictures report nothing when one cannot be made.
void save(QWidget* content, const std::filesystem::path& folder, const std::string& name);

// The folder with its missing parents; a failure only means the pictures after it fail too.
void makeFolder(const std::filesystem::path& folder);

} // namespace px::WindowPicture
