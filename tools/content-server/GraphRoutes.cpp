/*
 * Answers requests for a user's profile and picture from a JSON file and the image it points to.
 * Both handlers go through findUser, which reads and parses that file on each request and fills in
 * the error answer itself when it returns nothing, so the handlers then just return. They hold a
 * reference to the StaticFiles object, which must outlive the routes.
 */
#include "GraphRoutes.h"

#include "StaticFiles.h"
#include "platform/json/OutsideJson.h"

#include <optional>
#include <picojson.h>

namespace qh::contentserver {

namespace {

constexpr const char* kUsersFile = "/graph/users.json";

// Nests the message one level deeper than a flat error: {"error": {"message": "unknown user"}}.
void sendGraphError(httplib::Response& response, int status, const std::string& message)
{
    picojson::object error;
    error.emplace("message", picojson::value(message));
    picojson::object body;
    body.emplace("error", picojson::value(error));
    response.status = status;
    response.set_content(picojson::value(body).serialize(), "application/json");
}

// The user's entry of graph/users.json, or nothing (the response then holds the error).
std::optional<picojson::object> findUser(const StaticFiles& files, const std::string& id, httplib::Response& response)
{
    StaticFiles::Result users = files.read(kUsersFile);
    picojson::value root;
    // The outcome is tested first, so only bytes that were found get parsed; parse returns an
    // empty text on success. A bad file is answered with 500, an unknown id below with 404.
    if (users.outcome != StaticFiles::Outcome::Found || !json::OutsideJson::parse(users.bytes, root).empty() || !root.is<picojson::object>()) {
        sendGraphError(response, 500, "graph/users.json is missing or not an object");
        return std::nullopt;
    }
    const picojson::object& all = root.get<picojson::object>();
    auto user = all.find(id);
    if (user == all.end() || !user->second.is<picojson::object>()) {
        sendGraphError(response, 404, "unknown user");
        return std::nullopt;
    }
    // Returned as a copy, since root, which owns the entry, ends with this function.
    return user->second.get<picojson::object>();
}

// A missing key and a value that is not a string both give an empty string, so a user without a
// name gets "name": "".
std::string member(const picojson::object& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->second.is<std::string>() ? found->second.get<std::string>() : std::string();
}

} // namespace

void installGraphRoutes(httplib::Server& server, const StaticFiles& files)
{
    // The pattern must match the whole path and its group stops at a slash, so /graph/7 lands here
    // and /graph/7/picture goes to the second route.
    server.Get(R"(/graph/([^/]+))", [&files](const httplib::Request& request, httplib::Response& response) {
        std::string id = request.matches[1];
        auto user = findUser(files, id, response);
        if (!user)
            return;
        picojson::object profile;
        profile.emplace("id", picojson::value(id));
        profile.emplace("name", picojson::value(member(*user, "name")));
        response.set_content(picojson::value(profile).serialize(), "application/json");
    });
    server.Get(R"(/graph/([^/]+)/picture)", [&files](const httplib::Request& request, httplib::Response& response) {
        auto user = findUser(files, request.matches[1], response);
        if (!user)
            return;
        std::string path = member(*user, "picture");
        // The entry holds a path relative to the root: "graph/7.png" becomes "/graph/7.png", the
        // same form as kUsersFile.
        path.insert(path.begin(), '/');
        StaticFiles::Result picture = files.read(path);
        if (picture.outcome != StaticFiles::Outcome::Found) {
            sendGraphError(response, 404, "no picture");
            return;
        }
        response.set_content(std::move(picture.bytes), picture.contentType.c_str());
    });
}

} // namespace qh::contentserver
