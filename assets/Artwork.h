#pragma once

// The launcher's pictures, as Qt resource paths. InitArtwork must run before
// any of them is loaded (the resources live in a static library); calling it
// again does nothing.
namespace tarn {

void InitArtwork();

namespace artwork {

// 830 x 424, 24-bit; its top-left pixel is the key colour that shapes the window.
inline constexpr const char* kBackground = ":/artwork/background.png";
// 811 x 24, 24-bit: the filled progress bar.
inline constexpr const char* kBar = ":/artwork/bar.png";

// Button pictures with alpha; each has a brighter hover variant.
inline constexpr const char* kPlay = ":/artwork/play.png";
inline constexpr const char* kPlayHover = ":/artwork/play_hover.png";
inline constexpr const char* kCheckFiles = ":/artwork/checkfiles.png";
inline constexpr const char* kCheckFilesHover = ":/artwork/checkfiles_hover.png";
inline constexpr const char* kWebsite = ":/artwork/website.png";
inline constexpr const char* kWebsiteHover = ":/artwork/website_hover.png";
inline constexpr const char* kForum = ":/artwork/forum.png";
inline constexpr const char* kForumHover = ":/artwork/forum_hover.png";
inline constexpr const char* kFeatures = ":/artwork/features.png";
inline constexpr const char* kFeaturesHover = ":/artwork/features_hover.png";
inline constexpr const char* kFacebook = ":/artwork/facebook.png";
inline constexpr const char* kFacebookHover = ":/artwork/facebook_hover.png";

// The program's icon, one picture per size.
inline constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
inline constexpr const char* kIcons[] = {
    ":/artwork/icon_16.png",  ":/artwork/icon_20.png", ":/artwork/icon_24.png",
    ":/artwork/icon_32.png",  ":/artwork/icon_40.png", ":/artwork/icon_48.png",
    ":/artwork/icon_64.png",  ":/artwork/icon_96.png", ":/artwork/icon_128.png",
    ":/artwork/icon_256.png",
};

}  // namespace artwork
}  // namespace tarn
