#pragma once
// The addresses of the services a session talks to, which tests point at servers of their own
// through the environment: QUORVEX_SITE (the web site, whose /store-pc.ini is the Store's
// catalog and which serves the thumbnail proxy), QUORVEX_GITHUB_API, QUORVEX_GITHUB_RAW (the raw
// file host of the pictures and cheats), QUORVEX_RETROACHIEVEMENTS (the RetroAchievements
// sign-in), QUORVEX_BUILDBOT and QUORVEX_STORE_DOWNLOADS (the
// Store's allowed download locations, separated by spaces), and the cloud saves' providers:
// QUORVEX_DROPBOX_API, QUORVEX_DROPBOX_CONTENT, QUORVEX_GOOGLE_OAUTH, QUORVEX_GOOGLE_API and
// QUORVEX_GOOGLE_WEB (the device page). Only https addresses are taken; a
// variable that is unset or empty leaves the built-in address. QUORVEX_UPDATE_KEY sets the
// public key that the update feed's signature is checked with (64 hexadecimal digits; anything
// else leaves the built-in placeholder). QUORVEX_7ZIP_SITE is the 7-Zip project's download site
// and QUORVEX_7ZIP_SHA256 the SHA-256 that the stand-alone extractor fetched from it must match
// before the Store runs it (64 hexadecimal digits; anything else leaves the built-in value).

namespace ui {

void takeServiceAddressesFromEnvironment();

}  // namespace ui
