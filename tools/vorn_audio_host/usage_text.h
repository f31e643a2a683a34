// The usage text of vorn_audio_host (--help), which is also the source of its
// manual page (help2man). A header of its own so that a cross build can print
// it with a program built for the build machine (usage_printer.cc).
//
//   std::fputs(audio_host::kUsage, stdout);

#ifndef VORN_AUDIO_HOST_USAGE_TEXT_H_
#define VORN_AUDIO_HOST_USAGE_TEXT_H_

// The plug-in folder as reached from the host's own folder (set by the build
// from the install layout).
#ifndef VORN_PLUGIN_DIR_FROM_HOST
#define VORN_PLUGIN_DIR_FROM_HOST "../lib/vorn"
#endif

namespace audio_host {

inline constexpr char kUsage[] =
    "Usage: vorn_audio_host --input=IN.wav [--output=OUT.wav]
    "
    "           [--plugin=LIB.so [--config=JSON]]... [--block-frames=N]
    "
    "           [--volume=V | --volume-sweep=FROM:TO] [--plot=FILE.svg]
    "
    "           [--no-tail] [--verbose]
    "
    "       vorn_audio_host --generate-tone=HZ --output=OUT.wav [--seconds=S]
    "
    "           [--rate=R] [--channels=C] [--amplitude=A] [--format=F]
    "
    "
    "
    "Runs audio post-processor plug-ins over a WAV file, block by block, in
    "
    "the order given, as the media pipeline does.
    "
    "
    "
    "  --input=PATH          audio file to process (any format libsndfile "
    "reads)
    "
    "  --output=PATH         where to write the result, in the input's "
    "format;
    "
    "                        without it the result is discarded (metering "
    "only).
    "
    "                        Written to a temporary file beside PATH and
    "
    "                        renamed over it only on success; it may not be
    "
    "                        the input file
    "
    "  --plugin=LIB          plug-in library to load (repeatable): a path,
    "
    "                        or a bare file name looked up beside this
    "
    "                        program, then in the installed plug-in folder
    "
    "                        (" VORN_PLUGIN_DIR_FROM_HOST
    " from this program's folder)
    "
    "  --config=JSON         configuration text of the preceding --plugin
    "
    "                        (default {})
    "
    "  --block-frames=N      frames per Process call, 1..1048576 (default "
    "256);
    "
    "                        N times the channel count may not exceed "
    "16777216
    "
    "  --volume=V            volume handed to every Process call, a finite
    "
    "                        number within the float range (default 1.0)
    "
    "  --volume-sweep=FROM:TO  the volume moves linearly from FROM to TO
    "
    "                        over the input, one value per block (a block
    "
    "                        starting at frame f of n gets
    "
    "                        FROM + (TO - FROM) * f / n; the tail gets TO)
    "
    "  --plot=FILE.svg       draw the run: per channel the input's and the
    "
    "                        output's RMS and peak level over 10 ms windows
    "
    "                        (dBFS), and the volume passed, over time
    "
    "  --no-tail             do not append the plug-ins' tail frames of "
    "silence
    "
    "  --verbose             print each plug-in's status after Configure
    "
    "  --generate-tone=HZ    write a sine tone to --output instead (WAV)
    "
    "  --seconds=S           tone length (default 3)
    "
    "  --rate=R              tone sample rate (default 48000)
    "
    "  --channels=C          tone channels (default 2)
    "
    "  --amplitude=A         tone amplitude, linear (default 0.5)
    "
    "  --format=F            tone sample format: pcm16 (default) or float
    "
    "                        (32-bit float, as GStreamer's F32LE)
    "
    "  --help                print this text
    "
    "
    "
    "The plug-ins' log lines (such as the sound meter's reports) go to
    "
    "standard error. A plug-in that logs an ERROR while it is created or
    "
    "configured has refused its configuration: the run then fails and
    "
    "writes nothing.
    ";

}  // namespace audio_host

#endif  // VORN_AUDIO_HOST_USAGE_TEXT_H_
