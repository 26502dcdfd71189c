// The ".xy" layout, read and written from one description: the field widths of a version and
// the order of the fields are walked by one routine in both directions.
#include "files/xy_file.h"

#include <cstring>

#include "files/data_file_rec.h"
#include "platform/text/codec.h"

namespace qrx {

namespace {

// Widths of the counted fields: below version 13 the point count, the text lengths and the
// reserved integers are 2 bytes wide.
int CountWidth(int32_t version) { return version < 13 ? 2 : 4; }

// One pass over the layout. Reading takes bytes from `in`, writing appends to `out`; every
// field goes through the same calls in the same order.
class XyWalker {
public:
    explicit XyWalker(std::string_view in) : loading_(true), in_(in) {}
    explicit XyWalker(std::string* out) : loading_(false), out_(out) {}

    bool Failed() const { return failed_; }
    bool Loading() const { return loading_; }
    size_t Remaining() const { return loading_ ? in_.size() - pos_ : 0; }
    // A value read is out of bounds: the walk stops as for a short file.
    bool Fail()
    {
        failed_ = true;
        return false;
    }

    // A signed little-endian integer of `width` bytes (2 or 4).
    bool Int(int32_t& value, int width)
    {
        if (failed_) return false;
        if (!loading_) {
            for (int i = 0; i < width; ++i) out_->push_back(char((uint32_t(value) >> (8 * i)) & 0xFF));
            return true;
        }
        if (width != 2 && width != 4) return Fail();
        if (in_.size() - pos_ < size_t(width)) return Fail();
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v |= uint32_t(uint8_t(in_[pos_ + size_t(i)])) << (8 * i);
        pos_ += size_t(width);
        value = width == 2 ? int32_t(int16_t(uint16_t(v))) : int32_t(v);
        return true;
    }
    bool Float(float& value)
    {
        int32_t bits = 0;
        if (!loading_) std::memcpy(&bits, &value, 4);
        if (!Int(bits, 4)) return false;
        if (loading_) std::memcpy(&value, &bits, 4);
        return true;
    }
    // A counted ANSI text; `text` is UTF-8 in memory.
    bool Text(std::string& text, int width)
    {
        if (failed_) return false;
        if (!loading_) {
            const std::string ansi = ToAnsiLossy(text);
            if (ansi.size() > size_t(kXyMaxTextBytes)) return Fail();
            int32_t n = int32_t(ansi.size());
            Int(n, width);
            out_->append(ansi);
            return true;
        }
        int32_t n = 0;
        if (!Int(n, width)) return false;
        if (n < 0 || n > kXyMaxTextBytes || size_t(n) > in_.size() - pos_) return Fail();
        text = platform::Cp1252ToUtf8(in_.substr(pos_, size_t(n)));
        pos_ += size_t(n);
        return true;
    }

private:
    bool loading_;
    bool failed_ = false;
    std::string_view in_;
    size_t pos_ = 0;
    std::string* out_ = nullptr;
};

// Everything behind the file id and the version, in file order.
void WalkBody(XyWalker& w, XyFileContent& c, int32_t version)
{
    const int width = CountWidth(version);
    int32_t n = int32_t(c.x.size());
    if (!w.Int(n, width)) return;
    // More pairs than the dialog's buffers hold: refused, not cut.
    if (n < 0 || n > kXyMaxPairs) {
        w.Fail();
        return;
    }
    c.x.resize(size_t(n));
    c.y.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        if (!w.Float(c.x[size_t(i)]) || !w.Float(c.y[size_t(i)])) return;
    for (std::string& t : c.texts)
        if (!w.Text(t, width)) return;
    // The line-fit flag and the reserved fields: always written; a file that ends after its
    // texts reads with the flag clear, and the reserved fields are not needed to read it.
    if (w.Loading() && w.Remaining() < 2) return;
    w.Int(c.lineFit, 2);
    if (w.Loading()) return;
    int32_t zero = 0;
    for (int i = 0; i < 5; ++i) w.Int(zero, 2);
    for (int i = 0; i < 10; ++i) w.Int(zero, width);
    float none = 0.0f;
    for (int i = 0; i < 10; ++i) w.Float(none);
}

} // namespace

XyReadStatus ParseXyFile(std::string_view bytes, XyFileContent& out, XyIdCheck idCheck)
{
    XyWalker w(bytes);
    int32_t id = 0, version = 0;
    if (!w.Int(id, 2)) return XyReadStatus::NotXyFile;
    if (idCheck == XyIdCheck::Compare && uint16_t(id) != uint16_t(kXyFileId)) return XyReadStatus::NotXyFile;
    if (!w.Int(version, 2)) return XyReadStatus::Damaged;
    version = int32_t(uint16_t(version));
    out = XyFileContent{};
    WalkBody(w, out, version);
    out.version = version;
    return w.Failed() ? XyReadStatus::Damaged : XyReadStatus::Ok;
}

bool BuildXyFile(const XyFileContent& in, std::string& out)
{
    if (in.x.size() != in.y.size() || in.x.size() > size_t(kXyMaxPairs)) return false;
    std::string bytes;
    XyWalker w(&bytes);
    int32_t id = kXyFileId, version = kXyFileVersion;
    w.Int(id, 2);
    w.Int(version, 2);
    XyFileContent copy = in;
    WalkBody(w, copy, kXyFileVersion);
    if (w.Failed()) return false;
    out = std::move(bytes);
    return true;
}

} // namespace qrx
