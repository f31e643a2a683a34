// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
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

// The help text as one constant string, built by joining literals at compile time, with the
// build's VORN_PLUGIN_DIR_FROM_HOST spliced in where the plug-in folder is named. Being inline
// constexpr, it is a single definition shared by every file that includes the header. Both
// programs print it with fputs, so it is not a format string. Its numbers repeat limits that
// vorn_audio_host.cc enforces on its own, and the help goes wrong if only one side changes. These
// include the block-frame range 1..1048576 with default 256, the 16777216-sample cap, the sweep
// formula of Run::VolumeAt, and the tone defaults in Options.
inline constexpr char kUsage[] =
    "Usage: vorn_audio_host --input=IN.wav [OPTION]... "
    "[--plugin=LIB [--config=JSON]]...\n"
    "  or:  vorn_audio_host --generate-tone=HZ --output=OUT.wav "
    "[TONE OPTION]...\n"
    "\n"
    "Runs audio post-processor plug-ins over a WAV file, block by block, in\n"
    "the order given, as the media pipeline does; or writes a test tone.\n"
    "\n"
    "Options:\n"
    "  --input=PATH          audio file to process (any format libsndfile "
    "reads)\n"
    "  --output=PATH         where to write the result, in the input's "
    "format;\n"
    "                        without it the result is discarded (metering "
    "only).\n"
    "                        Written to a temporary file beside PATH and\n"
    "                        renamed over it only on success; it may not be\n"
    "                        the input file\n"
    "  --plugin=LIB          plug-in library to load (repeatable): a path,\n"
    "                        or a bare file name looked up beside this\n"
    "                        program, then in the installed plug-in folder\n"
    "                        (" VORN_PLUGIN_DIR_FROM_HOST
    " from this program's folder)\n"
    "  --config=JSON         configuration text of the preceding --plugin;\n"
    "                        without it, the LV2 controls' defaults:\n"
    "                        {\"onset_volume\": 0.8, \"clamp_multiplier\": 0.5}"
    "\n"
    "                        for libvorn_governor_2.0.so, a delay of 0 per\n"
    "                        channel for libvorn_delay_2.0.so, else {}\n"
    "  --block-frames=N      frames per Process call, 1..1048576 (default "
    "256);\n"
    "                        N times the channel count may not exceed "
    "16777216\n"
    "  --volume=V            volume handed to every Process call, a finite\n"
    "                        number within the float range (default 1.0)\n"
    "  --volume-sweep=FROM:TO  the volume moves linearly from FROM to TO\n"
    "                        over the input, one value per block (a block\n"
    "                        starting at frame f of n gets\n"
    "                        FROM + (TO - FROM) * f / n; the tail gets TO)\n"
    "  --plot=FILE.svg       draw the run: per channel the input's and the\n"
    "                        output's RMS and peak level over 10 ms windows\n"
    "                        (dBFS), and the volume passed, over time\n"
    "  --no-tail             do not append the plug-ins' tail frames of "
    "silence\n"
    "  --verbose             print each plug-in's status after Configure\n"
    "  --help                print this text\n"
    "\n"
    "Tone options (with --generate-tone=HZ, a sine written as WAV):\n"
    "  --seconds=S           tone length (default 3)\n"
    "  --rate=R              tone sample rate (default 48000)\n"
    "  --channels=C          tone channels (default 2)\n"
    "  --amplitude=A         tone amplitude, linear (default 0.5)\n"
    "  --format=F            tone sample format: pcm16 (default) or float\n"
    "                        (32-bit float, as GStreamer's F32LE)\n"
    "\n"
    "The plug-ins' log lines (such as the sound meter's reports) go to\n"
    "standard error. A plug-in that refuses its configuration, as its\n"
    "library's AudioPostProcessor2Shlib_Refusal tells after creation or\n"
    "after Configure, or whose Configure fails, fails the run: it exits 1\n"
    "with the reason and writes nothing.\n"
    "\n"
    "Environment:\n"
    "  VORN_PLUGIN_LOG_LEVEL  the plug-ins' least log severity: INFO (the\n"
    "                         default), WARNING, ERROR or FATAL\n";

}  // namespace audio_host

#endif  // VORN_AUDIO_HOST_USAGE_TEXT_H_
