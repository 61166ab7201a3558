// Media: samples and their descriptions, and the media handlers' settings.
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using MediaTest = QuickTimeTest;

TEST_F(MediaTest, BuildsTracksFromSamples) {
  Movie m = NewMovie(qt, newMovieActive);
  // 1000 units at 1000 a second are one second, which is 600 units on the movie's scale of 600.
  Track video = AddRawVideoTrack(qt, m, 8, 6, 10, 100, 1000);  // 10 frames of 0.1 s
  Track sound = AddPcmSoundTrack(qt, m, 2, 8000, 16000);       // 2 s
  EXPECT_EQ(GetMovieTrackCount(qt, m), 2);
  // The movie lasts as long as its longest track: two seconds of sound, or 1200 units.
  EXPECT_EQ(GetMovieDuration(qt, m), 1200);
  EXPECT_EQ(GetTrackDuration(qt, video), 600);
  // IDs are given out from 1 in the order the tracks are made. Here they equal the indexes, which
  // also count from 1, so index 3 is past the end.
  EXPECT_EQ(GetTrackID(qt, video), 1);
  EXPECT_EQ(GetTrackID(qt, sound), 2);
  EXPECT_EQ(GetMovieIndTrack(qt, m, 2), sound);
  EXPECT_EQ(GetMovieTrack(qt, m, 1), video);
  EXPECT_EQ(GetMovieIndTrack(qt, m, 3), nullptr);
  EXPECT_EQ(GetMoviesError(qt), badTrackIndex);
  EXPECT_EQ(GetTrackMovie(qt, video), m);

  Media vm = GetTrackMedia(qt, video);
  EXPECT_EQ(GetMediaTrack(qt, vm), video);
  EXPECT_EQ(GetMediaTimeScale(qt, vm), 1000);
  // The media counts in its own scale: 1000 here for the same second that is 600 in the track.
  EXPECT_EQ(GetMediaDuration(qt, vm), 1000);
  EXPECT_EQ(GetMediaSampleCount(qt, vm), 10);
  EXPECT_EQ(GetMediaSampleDescriptionCount(qt, vm), 1);
  OSType type = 0;
  // The name comes back as a length byte followed by the letters, so the text starts at name + 1.
  unsigned char name[256] = {};
  GetMediaHandlerDescription(qt, vm, &type, reinterpret_cast<char*>(name), nullptr);
  EXPECT_EQ(type, VideoMediaType);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Video Media Handler");
  EXPECT_NE(GetMediaHandler(qt, vm), nullptr);

  // Descriptions come back as they were given, in memory order.
  Handle desc = NewHandle(qt, 0);
  GetMediaSampleDescription(qt, vm, 1, desc);
  EXPECT_EQ(BytesOf(qt, desc), RawImageDescription(8, 6));
  // The media has one description. Asking for a second sets the error and also empties the handle,
  // which still held the first.
  GetMediaSampleDescription(qt, vm, 2, desc);
  EXPECT_EQ(GetMoviesError(qt), invalidSampleDescIndex);
  EXPECT_EQ(GetHandleSize(qt, desc), 0);
  GetMediaSampleDescription(qt, GetTrackMedia(qt, sound), 1, desc);
  // Taken after the call that fills the handle, because resizing a handle can move its data.
  auto* sd = reinterpret_cast<SoundDescription*>(*desc);
  EXPECT_EQ(sd->numChannels, 2);
  // The rate is a fixed-point number with 16 bits of fraction.
  EXPECT_EQ(sd->sampleRate, 8000u << 16);

  // Sample 4 holds bytes of value 4 and starts at media time 400.
  Handle data = NewHandle(qt, 0);
  int32_t size = 0, count = 0, descIndex = 0;
  TimeValue sampleTime = 0, duration = 0;
  int16_t flags = -1;
  // Time 450 falls inside sample 4, and the start reported is that of the sample, not the time
  // asked for. The limit of 0 bytes means no limit: the empty handle grows to the 144 bytes of the
  // frame.
  EXPECT_EQ(GetMediaSample(qt, vm, data, 0, &size, 450, &sampleTime, &duration, nullptr, &descIndex,
                           1, &count, &flags),
            noErr);
  EXPECT_EQ(size, 8 * 6 * 3);
  EXPECT_EQ(sampleTime, 400);
  EXPECT_EQ(duration, 100);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(descIndex, 1);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(BytesOf(qt, data), std::vector<uint8_t>(size_t(size), 4));
  // The media ends at 1000 and the end is exclusive. Results that aren't wanted can be null.
  EXPECT_EQ(GetMediaSample(qt, vm, data, 0, &size, 1000, nullptr, nullptr, nullptr, nullptr, 1,
                           nullptr, nullptr),
            invalidTime);

  // 330 / 600 is 0.55 s, which is 550 in the media. Track time 600 is the end, where no media
  // plays, and gives -1.
  EXPECT_EQ(TrackTimeToMediaTime(qt, 330, video), 550);
  EXPECT_EQ(TrackTimeToMediaTime(qt, 600, video), -1);
  // 120 units are 0.2 s, or two frames of 144 bytes.
  EXPECT_EQ(GetTrackDataSize(qt, video, 0, 120), 2 * 8 * 6 * 3);
  // Each of the 16000 sound samples takes 4 bytes: two channels of 16 bits.
  EXPECT_EQ(GetMovieDataSize(qt, m, 0, 1200), 10 * 8 * 6 * 3 + 16000 * 4);
  DisposeHandle(qt, data);
  DisposeHandle(qt, desc);
  DisposeMovie(qt, m);
}

TEST_F(MediaTest, AddMediaSampleChecksItsArguments) {
  Movie m = NewMovie(qt, 0);
  Track t = NewMovieTrack(qt, m, 0, 0, 256);
  Media media = NewTrackMedia(qt, t, SoundMediaType, 8000, nullptr, 0);
  Handle data = NewHandleClear(qt, 100);
  // One channel of 16 bits, so the 100 bytes of data are 50 samples.
  Handle desc = HandleOf(qt, PcmSoundDescription(1, 8000));
  Handle tiny = NewHandleClear(qt, 8);
  Handle blank = NewHandleClear(qt, 64);  // a description never filled in: it declares size 0
  // The bad cases run first and the good one last, so the sample count checked afterwards shows
  // that none of the refused calls added anything.
  struct Case {
    const char* what;
    Handle data, desc;
    int32_t offset, size, duration, count;
    OSErr expected;
  } cases[] = {
      {"no description yet", data, nullptr, 0, 100, 1, 50, paramErr},
      {"bytes past the handle", data, desc, 10, 100, 1, 50, paramErr},
      {"negative offset", data, desc, -1, 10, 1, 5, paramErr},
      {"size not a multiple of the count", data, desc, 0, 99, 1, 50, paramErr},
      {"no samples", data, desc, 0, 0, 1, 0, paramErr},
      {"zero duration", data, desc, 0, 100, 0, 50, invalidDuration},
      {"short description", data, tiny, 0, 100, 1, 50, paramErr},
      {"blank description", data, blank, 0, 100, 1, 50, paramErr},
      {"no bytes", data, desc, 0, 0, 1, 1, paramErr},
      {"dead data handle", reinterpret_cast<Handle>(uintptr_t(0x1230)), desc, 0, 100, 1, 50,
       nilHandleErr},
      {"good", data, desc, 0, 100, 1, 50, noErr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddMediaSample(qt, media, c.data, c.offset, c.size, c.duration, c.desc, c.count, 0,
                             nullptr),
              c.expected)
        << c.what;
  }
  // 50 samples, all from the good case.
  EXPECT_EQ(GetMediaSampleCount(qt, media), 50);
  // Each sample lasts one unit, so the media ends at 50 and a stretch of 51 runs past it.
  EXPECT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 51, 0x10000), invalidTime);
  EXPECT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 50, 0), paramErr);
  // A start of -1 appends at the end of the track, and 0x10000 is normal speed in fixed point. A
  // rate of 0, as above, would never get through the media and is refused.
  EXPECT_EQ(InsertMediaIntoTrack(qt, t, -1, 10, 40, 0x10000), noErr);
  // 40 units at 8000 a second are 3 units of the movie's 600.
  EXPECT_EQ(GetTrackDuration(qt, t), 40 * 600 / 8000);
  // AddMediaSample leaves the handles with the caller, who still has to dispose of them.
  DisposeHandle(qt, data);
  DisposeHandle(qt, desc);
  DisposeHandle(qt, tiny);
  DisposeHandle(qt, blank);
  DisposeMovie(qt, m);
}

TEST_F(MediaTest, MediaHandlerCallsGoThroughTheComponentSelector) {
  Movie m = NewMovie(qt, 0);
  Track sound = AddPcmSoundTrack(qt, m, 2, 8000, 800);
  Track video = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  MediaHandler sh = GetMediaHandler(qt, GetTrackMedia(qt, sound));
  MediaHandler vh = GetMediaHandler(qt, GetTrackMedia(qt, video));
  EXPECT_EQ(MediaSetSoundBalance(qt, sh, -20), noErr);
  int16_t balance = 0, bass = 0, treble = 0;
  EXPECT_EQ(MediaGetSoundBalance(qt, sh, &balance), noErr);
  EXPECT_EQ(balance, -20);
  EXPECT_EQ(MediaSetSoundBassAndTreble(qt, sh, 5, -6), noErr);
  EXPECT_EQ(MediaGetSoundBassAndTreble(qt, sh, &bass, &treble), noErr);
  EXPECT_EQ(bass, 5);
  EXPECT_EQ(treble, -6);
  // The video handler doesn't know the sound calls, so the error comes from the handler and not
  // from a bad argument.
  EXPECT_EQ(MediaGetSoundBalance(qt, vh, &balance), badComponentSelector);
  RGBColor color{1, 2, 3};
  EXPECT_EQ(MediaSetGraphicsMode(qt, vh, 0x24, &color), noErr);
  int32_t mode = 0;
  RGBColor back{};
  EXPECT_EQ(MediaGetGraphicsMode(qt, vh, &mode, &back), noErr);
  EXPECT_EQ(mode, 0x24);
  EXPECT_EQ(back.blue, 3);
  EXPECT_EQ(MediaGetSoundBalance(qt, nullptr, &balance), badComponentSelector);
  DisposeMovie(qt, m);
  // The handler went with its movie. A stale one gives the same error as null does.
  EXPECT_EQ(MediaGetSoundBalance(qt, sh, &balance), badComponentSelector);
}

TEST_F(MediaTest, SoundMediaHandlerSettings) {
  Movie m = NewMovie(qt, 0);
  Track sound = AddPcmSoundTrack(qt, m, 2, 8000, 800);
  MediaHandler mh = GetMediaHandler(qt, GetTrackMedia(qt, sound));
  UnsignedFixed frequencies[8] = {200u << 16,  400u << 16,  800u << 16,   1600u << 16,
                                  3200u << 16, 6400u << 16, 12800u << 16, 21000u << 16};
  // The record points to the array of frequencies rather than holding it, so the array must
  // outlive the call.
  MediaEQSpectrumBandsRecord bands{8, frequencies};
  EXPECT_EQ(MediaSetSoundEqualizerBands(qt, mh, &bands), noErr);
  MediaEQSpectrumBandsRecord bad{-1, frequencies};
  EXPECT_EQ(MediaSetSoundEqualizerBands(qt, mh, &bad), paramErr);
  // Levels stay within the caller's buffer even when it is shorter than the bands.
  uint8_t levels[5] = {9, 9, 9, 9, 9};
  // Eight bands are set but room is given for four. Entry 3 is written, and entry 4 keeps its 9 as
  // proof that nothing went past the limit.
  EXPECT_EQ(MediaGetSoundEqualizerBandLevels(qt, mh, levels, 4), noErr);
  EXPECT_EQ(levels[3], 0);
  EXPECT_EQ(levels[4], 9);
  SetTrackVolume(qt, sound, 128);
  SetMovieVolume(qt, m, 128);
  int16_t volume = 0;
  // Full volume is 256, so half for the track and half for the movie multiply to a quarter: 128 *
  // 128 / 256 = 64.
  EXPECT_EQ(MediaGetSoundEffectiveVolume(qt, mh, &volume), noErr);
  EXPECT_EQ(volume, 64);
  EXPECT_EQ(MediaSetSoundLevelMeteringEnabled(qt, mh, true), noErr);
  uint8_t enabled = 0;
  EXPECT_EQ(MediaGetSoundLevelMeteringEnabled(qt, mh, &enabled), noErr);
  EXPECT_EQ(enabled, 1);
  // Filled with values the call must replace: the channel count comes from the sound's
  // description, and the meter reads 0 because nothing is playing.
  LevelMeterInfo info{-1, 1, 1};
  EXPECT_EQ(MediaGetSoundLevelMeterInfo(qt, mh, &info), noErr);
  EXPECT_EQ(info.numChannels, 2);
  EXPECT_EQ(info.leftMeter, 0);
  ComponentInstance output = nullptr;
  // The made-up component is stored and handed back unchanged, without being used.
  EXPECT_EQ(
      MediaSetSoundOutputComponent(qt, mh, reinterpret_cast<ComponentInstance>(uintptr_t(0x1234))),
      noErr);
  EXPECT_EQ(MediaGetSoundOutputComponent(qt, mh, &output), noErr);
  EXPECT_EQ(output, reinterpret_cast<ComponentInstance>(uintptr_t(0x1234)));
  DisposeMovie(qt, m);
}
}  // namespace
}  // namespace zelkqt::test
