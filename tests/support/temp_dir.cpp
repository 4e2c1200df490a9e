// A temporary folder under the system's, made with mkdtemp so that parallel tests never share one.
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "picquiz-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}
