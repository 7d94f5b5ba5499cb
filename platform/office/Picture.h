#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace office
{

// The encoded bytes of a picture, shared between pictures that hold the
// same ones (a photo printed on several pages is kept once).
class PictureBytes
{
  public:
    PictureBytes& operator=(std::string bytes)
    {
        m_bytes = std::make_shared<const std::string>(std::move(bytes));
        return *this;
    }
    void assign(const char* data, std::size_t size) { *this = std::string(data, size); }
    // Takes the other's bytes, which must be equal to these.
    void share(const PictureBytes& other) { m_bytes = other.m_bytes; }
    bool isSharedWith(const PictureBytes& other) const { return m_bytes == other.m_bytes; }

    const std::string& str() const { return m_bytes ? *m_bytes : empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* data() const { return str().data(); }
    std::size_t size() const { return str().size(); }
    std::size_t capacity() const { return str().capacity(); }

  private:
    static const std::string& empty()
    {
        static const std::string none;
        return none;
    }
    std::shared_ptr<const std::string> m_bytes;
};

// A picture on a sheet: encoded image bytes (PNG or JPEG) with the pixel
// size and dots per inch they hold, anchored to the cell under its top-left
// corner with an offset, and its size, in points.
struct Picture {
    PictureBytes data;
    bool isJpeg = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double dpiX = 96;
    double dpiY = 96;
    int anchorRow = 1;
    int anchorColumn = 1;
    double offsetX = 0;
    double offsetY = 0;
    double width = 0;
    double height = 0;
};

// How a picture fills the box it is given.
enum class PictureFit { Stretch, Proportional };

// A box in points.
struct PictureBox {
    double left = 0, top = 0, width = 0, height = 0;
};

// The largest box of the picture's shape (pixelWidth : pixelHeight) inside
// `box`, centred in it; `box` itself when the picture has no size.
PictureBox fittedPictureBox(int pixelWidth, int pixelHeight, const PictureBox& box);

} // namespace office
