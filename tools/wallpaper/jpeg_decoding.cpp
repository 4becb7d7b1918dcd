#include "jpeg_decoding.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace wallpaper {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the setjmp of the phase that called into libjpeg. The phases hold plain C data only, so the
// jump passes no destructor.
struct Decoder {
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr errors{};
    std::jmp_buf escape{};
    char problem[JMSG_LENGTH_MAX] = {};
    int problem_code = 0;
    bool warned = false;
};

Decoder& decoder_of(j_common_ptr jpeg) { return *static_cast<Decoder*>(jpeg->client_data); }

void on_error(j_common_ptr jpeg) {
    Decoder& decoder = decoder_of(jpeg);
    decoder.problem_code = jpeg->err->msg_code;
    jpeg->err->format_message(jpeg, decoder.problem);
    std::longjmp(decoder.escape, 1);
}

// A warning means damaged data that libjpeg papers over with grey; such a picture is refused
// rather than shown with holes. Level 0 and above are trace messages.
void on_message(j_common_ptr jpeg, int level) {
    Decoder& decoder = decoder_of(jpeg);
    if (level >= 0 || decoder.warned) return;
    decoder.warned = true;
    decoder.problem_code = jpeg->err->msg_code;
    jpeg->err->format_message(jpeg, decoder.problem);
}

bool read_header(Decoder& decoder, std::span<const std::uint8_t> file) {
    if (setjmp(decoder.escape)) return false;
    jpeg_mem_src(&decoder.jpeg, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decoder.jpeg, TRUE);
    return true;
}

bool read_rgb(Decoder& decoder, std::uint8_t* rgb) {
    if (setjmp(decoder.escape)) return false;
    decoder.jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder.jpeg);
    const std::size_t row_size = std::size_t{decoder.jpeg.output_width} * 3;
    while (decoder.jpeg.output_scanline < decoder.jpeg.output_height) {
        JSAMPROW row = rgb + decoder.jpeg.output_scanline * row_size;
        jpeg_read_scanlines(&decoder.jpeg, &row, 1);
    }
    jpeg_finish_decompress(&decoder.jpeg);
    return true;
}

// Frees libjpeg's state on every path out.
struct Session {
    Decoder& decoder;
    explicit Session(Decoder& d) : decoder(d) {
        decoder.jpeg.err = jpeg_std_error(&decoder.errors);
        decoder.errors.error_exit = on_error;
        decoder.errors.emit_message = on_message;
        decoder.jpeg.client_data = &decoder;
        jpeg_create_decompress(&decoder.jpeg);
    }
    ~Session() { jpeg_destroy_decompress(&decoder.jpeg); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

[[noreturn]] void refuse(const Decoder& decoder) {
    if (decoder.problem_code == JERR_EMPTY_IMAGE) check_size(decoder.jpeg.image_width, decoder.jpeg.image_height);
    throw PictureError(std::string("the JPEG data is damaged (libjpeg: ") + decoder.problem +
                       "); export the picture again");
}

}  // namespace

bool is_jpeg(std::span<const std::uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

DecodedPicture decode_jpeg(std::span<const std::uint8_t> file) {
    Decoder decoder;
    Session session(decoder);
    if (!read_header(decoder, file) || decoder.warned) refuse(decoder);

    const jpeg_decompress_struct& jpeg = decoder.jpeg;
    check_size(jpeg.image_width, jpeg.image_height);
    if (jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK)
        throw PictureError("the JPEG is in CMYK colour, which wallpaper does not read; save it in RGB or grey first");

    DecodedPicture picture{static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height), 3, {}};
    picture.pixels.resize(std::size_t{jpeg.image_width} * jpeg.image_height * 3);
    if (!read_rgb(decoder, picture.pixels.data()) || decoder.warned) refuse(decoder);
    return picture;
}

}  // namespace wallpaper
