// Colour measures for the readability tests: WCAG 2.2 relative luminance and contrast, CIELAB
// colour difference, the Machado, Oliveira and Fernandes (2009) simulation of the three
// dichromacies, and a frame of the game drawn in memory with the game's own renderer.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class Node;
class Renderer;
struct SDL_Renderer;
struct SDL_Surface;

struct Rgb {
    double r = 0, g = 0, b = 0;   // sRGB, 0 to 255
};

double Luminance(const Rgb& c);                     // WCAG relative luminance, 0 to 1
double Contrast(const Rgb& a, const Rgb& b);        // WCAG contrast ratio, 1 to 21
double DeltaE(const Rgb& a, const Rgb& b);          // CIE 1976 colour difference in CIELAB (D65)
Rgb FromHex(const std::string& hex);                // "#RRGGBB"

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };
const char* VisionName(Vision v);
Rgb Simulate(const Rgb& c, Vision v);               // the colour as a dichromat sees it (severity 1)

// Pixels of one frame, 720 × 1280, top row first.
struct Pixels {
    int width = 720, height = 1280;
    std::vector<Rgb> px;
    const Rgb& at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The game's scene drawn by the game's renderer into memory, as the headless driver's screenshot.
class FrameGrabber {
public:
    FrameGrabber(const std::string& assetsRoot, const std::string& fontDir);
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber&) = delete;
    FrameGrabber& operator=(const FrameGrabber&) = delete;

    Pixels Grab(const Node& root);                  // draws the scene and reads the frame back
    // Writes pixels as a PNG, each seen as `v` sees it; false with `error` set.
    static bool Save(const Pixels& p, Vision v, const std::string& file, std::string& error);

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};
