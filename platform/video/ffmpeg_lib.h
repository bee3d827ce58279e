/*
 * Builds a typed table of function pointers and a set of thin wrappers from one macro list, so
 * that FFmpeg can be called without being linked. The list is expanded three times: here for the
 * pointers in Functions and for the wrappers, and in the loader to look up each symbol by name. A
 * call runs from the wrapper through Get to the pointer, so Load must have returned true before
 * the first one. The FFmpeg headers supply types, constants and signatures; a function is added by
 * one new line in the list.
 */
#pragma once
// FFmpeg, loaded on first use rather than with the program: its libraries bring in a hundred
// more (every codec, network and crypto library they were built with), whose loading cost each
// start some 60 ms and 25 MB, while most runs play no video and only the odd song. Platform code
// calls FFmpeg as ff::name(...), with the names and arguments of its own functions, once
// ff::Load() has succeeded.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ff {

// The values index both the loader's array of library file names and its array of handles, so the
// order here and there must agree. A new library goes before LibraryCount, which sizes both
// arrays, with its file name at the same position. Without that name the slot would be null, and
// dlopen given null returns a handle to the program itself instead of failing.
enum Library { Util, Codec, Format, Resample, Scale, LibraryCount };

// Every FFmpeg function the platform calls, with the library that holds it.
#define TARN_FF_FUNCTIONS(X)                                                                       \
  X(Util, av_channel_layout_copy)                                                                  \
  X(Util, av_channel_layout_default)                                                               \
  X(Util, av_channel_layout_uninit)                                                                \
  X(Util, av_dict_free)                                                                            \
  X(Util, av_dict_set)                                                                             \
  X(Util, av_frame_alloc)                                                                          \
  X(Util, av_frame_free)                                                                           \
  X(Util, av_frame_get_buffer)                                                                     \
  X(Util, av_frame_make_writable)                                                                  \
  X(Util, av_frame_unref)                                                                          \
  X(Util, av_freep)                                                                                \
  X(Util, av_image_alloc)                                                                          \
  X(Util, av_log_set_level)                                                                        \
  X(Util, av_rescale)                                                                              \
  X(Util, av_rescale_q)                                                                            \
  X(Util, av_strerror)                                                                             \
  X(Codec, av_packet_alloc)                                                                        \
  X(Codec, av_packet_free)                                                                         \
  X(Codec, av_packet_rescale_ts)                                                                   \
  X(Codec, av_packet_unref)                                                                        \
  X(Codec, avcodec_alloc_context3)                                                                 \
  X(Codec, avcodec_find_encoder_by_name)                                                           \
  X(Codec, avcodec_flush_buffers)                                                                  \
  X(Codec, avcodec_free_context)                                                                   \
  X(Codec, avcodec_open2)                                                                          \
  X(Codec, avcodec_parameters_from_context)                                                        \
  X(Codec, avcodec_parameters_to_context)                                                          \
  X(Codec, avcodec_receive_frame)                                                                  \
  X(Codec, avcodec_receive_packet)                                                                 \
  X(Codec, avcodec_send_frame)                                                                     \
  X(Codec, avcodec_send_packet)                                                                    \
  X(Format, av_find_best_stream)                                                                   \
  X(Format, av_guess_frame_rate)                                                                   \
  X(Format, av_interleaved_write_frame)                                                            \
  X(Format, av_read_frame)                                                                         \
  X(Format, av_seek_frame)                                                                         \
  X(Format, av_write_trailer)                                                                      \
  X(Format, avformat_alloc_output_context2)                                                        \
  X(Format, avformat_close_input)                                                                  \
  X(Format, avformat_find_stream_info)                                                             \
  X(Format, avformat_free_context)                                                                 \
  X(Format, avformat_new_stream)                                                                   \
  X(Format, avformat_open_input)                                                                   \
  X(Format, avformat_seek_file)                                                                    \
  X(Format, avformat_write_header)                                                                 \
  X(Format, avio_closep)                                                                           \
  X(Format, avio_open)                                                                             \
  X(Resample, swr_alloc_set_opts2)                                                                 \
  X(Resample, swr_convert)                                                                         \
  X(Resample, swr_free)                                                                            \
  X(Resample, swr_get_out_samples)                                                                 \
  X(Resample, swr_init)                                                                            \
  X(Scale, sws_freeContext)                                                                        \
  X(Scale, sws_getCachedContext)                                                                   \
  X(Scale, sws_getContext)                                                                         \
  X(Scale, sws_scale)

// Each pointer starts as null and is filled in list order by the loader, which stops at the first
// symbol it can't find. A table with null entries therefore goes together with a false result from
// Load.
struct Functions {
// Takes the pointer's type from FFmpeg's own declaration, so X(Util, av_dict_free) becomes a
// member av_dict_free of type void (*)(AVDictionary**). The leading :: is needed because the
// member, and later the wrapper, carries the same name as the global function. decltype doesn't
// evaluate its operand, so naming the function here creates no link-time dependency. A name that
// the installed headers don't declare fails to compile at this point.
#define TARN_FF_POINTER(lib, name) decltype(&::name) name = nullptr;
  TARN_FF_FUNCTIONS(TARN_FF_POINTER)
#undef TARN_FF_POINTER
};

// Loads the libraries on the first call, from any thread; later calls give the same answer.
// False (and error) when a library or a function is missing.
bool Load(std::string& error);
// The functions; only after Load succeeded.
const Functions& Get();

// Arguments are deduced and passed on by value, which suits C functions: arrays decay to pointers,
// and an output parameter is still an address given by the caller. Pass nullptr, not 0 or NULL,
// for a null pointer, because a deduced integer no longer converts to a pointer type. The returned
// value, or void, follows from the pointer's signature.
#define TARN_FF_CALL(lib, name)                                                                    \
  template <typename... A> inline auto name(A... args) {                                           \
    return Get().name(args...);                                                                    \
  }
// Makes one wrapper per list entry, such as ff::av_read_frame. Outside this namespace the ff::
// prefix matters: the bare name means FFmpeg's global declaration, which the linker would have to
// resolve. A function that isn't in the list has no ff:: form, so such a call is caught when
// compiling.
TARN_FF_FUNCTIONS(TARN_FF_CALL)
#undef TARN_FF_CALL

} // namespace ff
