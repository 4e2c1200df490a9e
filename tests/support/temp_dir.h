// A temporary folder for a test's files, removed with everything in it when the test ends.
#pragma once

#include <string>

// A folder that exists for the life of the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
