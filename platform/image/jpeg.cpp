/*
 * Compresses packed RGB rows into JPEG bytes held in the caller's vector. The size check comes
 * first, then the libjpeg calls run in the order the library needs: create, destination, picture
 * format, defaults, quality, start, rows, finish. A library error formats its message and jumps
 * back to the setjmp in EncodeJpeg, which turns it into a false return and an error text.
 */
#include "platform/image/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <new>

namespace platform {

namespace {

// libjpeg's own error exit ends the process; a failed encode (out of memory) must only fail.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The output, kept here (in memory, not in registers) so that it can be freed after a jump.
    unsigned char* buffer;
    unsigned long size;
};

void ExitWithJump(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void Quiet(j_common_ptr, int) {}

}  // namespace

bool EncodeJpeg(std::span<const std::uint8_t> rgb, int width, int height, std::vector<std::uint8_t>* out,
                std::string* error, int quality) {
    // The width is widened before it is multiplied, so a large picture does not overflow int. A
    // picture of 100 by 50 needs 15000 bytes; a longer span is accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) {
        if (error) *error = "the picture is smaller than its size says";
        return false;
    }
    jpeg_compress_struct cinfo{};
    ErrorManager jerr{};
    cinfo.err = jpeg_std_error(&jerr.base);
    jerr.base.error_exit = ExitWithJump;
    jerr.base.emit_message = Quiet;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(jerr.buffer);
        if (error) *error = std::string("cannot encode the picture (") + jerr.message + ")";
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &jerr.buffer, &jerr.size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults are chosen from the input colour space, so that is set before; the quality
    // replaces the default tables, so it comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bool ok = true;
    try {
        out->assign(jerr.buffer, jerr.buffer + jerr.size);
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory for the picture";
        ok = false;
    }
    std::free(jerr.buffer);
    return ok;
}

}  // namespace platform
