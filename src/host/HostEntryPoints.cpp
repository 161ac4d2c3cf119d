/*
 * Wraps the native entry points so that a host answer is queued instead of called directly. Each
 * function moves its arguments into a task, which owns them until it runs and only then lends
 * plain pointers to the entry point. A caller may therefore let go of its own data as soon as the
 * function returns.
 */
#include "host/HostEntryPoints.h"

#include "app/NativeEntryPoints.h"
#include "platform/core/MainThreadQueue.h"

namespace qh::hostentry {

namespace {
void post(MainThreadQueue::Task task)
{
    MainThreadQueue::instance().post(std::move(task));
}
} // namespace

void selectDialog(int tag, int button)
{
    post([tag, button] { Java_zavo_vynapp_lumora_ndkSelectDialog(tag, button); });
}

void rewardComplete()
{
    post([] { Java_zavo_vynapp_lumora_ndkRewardComplete(); });
}

void notificationLaunch(std::string scenario)
{
    // c_str() is taken inside the task, not before posting, so it points at the string the task
    // owns.
    post([scenario = std::move(scenario)] { Java_zavo_vynapp_lumora_ndkNotificationLaunch(scenario.c_str()); });
}

void facebookLoginSuccess(std::string userId)
{
    post([userId = std::move(userId)] { Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess(userId.c_str()); });
}

void facebookLoginSuccess2(std::string name, std::string pictureUrl)
{
    post([name = std::move(name), pictureUrl = std::move(pictureUrl)] {
        Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess2(name.c_str(), pictureUrl.c_str());
    });
}

void twitterLoginSuccess(std::string user, std::string iconUrl, std::string token, std::string secret)
{
    post([user = std::move(user), iconUrl = std::move(iconUrl), token = std::move(token), secret = std::move(secret)] {
        Java_zavo_vynapp_lumora_ndkTwitterLoginSuccess(user.c_str(), iconUrl.c_str(), token.c_str(), secret.c_str());
    });
}

void setInPlayData(std::vector<uint8_t> icon, std::string name, int id)
{
    post([icon = std::move(icon), name = std::move(name), id] {
        // The length is passed twice, as size_t and as int32_t, and both come from the same
        // vector, so they agree with the bytes passed.
        Java_zavo_vynapp_lumora_ndkSetInPlayData(icon.data(), icon.size(), static_cast<int32_t>(icon.size()), name.c_str(), id);
    });
}

} // namespace qh::hostentry
