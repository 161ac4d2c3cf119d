#pragma once

#include <httplib.h>

namespace qh::contentserver {

class StaticFiles;

// The two social-graph requests the game's login screens send, answered from
// graph/users.json under the served folder ({"<id>": {"name": ..., "picture": "graph/<id>.png"}}):
//   GET /graph/<id>          (an "access_token" query is accepted and ignored)
//                            -> {"id": "<id>", "name": "<name>"}
//   GET /graph/<id>/picture  -> the user's picture
// An unknown user is a 404 with a JSON error; files never outside the folder. Install before
// the catch-all file route.
void installGraphRoutes(httplib::Server& server, const StaticFiles& files);

} // namespace qh::contentserver
