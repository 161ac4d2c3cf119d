#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

// The host's answers: each queues one native entry point call on the main thread through
// MainThreadQueue, so it runs at the director's next frame like a phone's answer would.
namespace hostentry {

void selectDialog(int tag, int button);
void rewardComplete();
void notificationLaunch(std::string scenario);
void facebookLoginSuccess(std::string userId);
void facebookLoginSuccess2(std::string name, std::string pictureUrl);
// The token and secret go nowhere else (no log line carries them).
void twitterLoginSuccess(std::string user, std::string iconUrl, std::string token, std::string secret);
void setInPlayData(std::vector<uint8_t> icon, std::string name, int id);

} // namespace hostentry
} // namespace qh
