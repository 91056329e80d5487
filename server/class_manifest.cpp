#include "server/class_manifest.h"

namespace server {

// The fields of web/manifest.webmanifest, with the class's name and id. An
// id is taken relative to the site's origin, not to the manifest's address,
// so it names the class's path in full; start_url and scope are relative to
// the manifest, which lies in the class's folder.
std::string ClassManifest(std::string_view name) {
    const std::string title = "Numbo " + std::string(name);
    return "{\n"
           "  \"name\": \"" +
           title +
           "\",\n"
           "  \"short_name\": \"" +
           title +
           "\",\n"
           "  \"description\": \"Arithmetic drill for the classroom, with the teacher's list of pupils\",\n"
           "  \"id\": \"/" +
           std::string(name) +
           "/\",\n"
           "  \"start_url\": \"index.html\",\n"
           "  \"scope\": \"./\",\n"
           "  \"display\": \"standalone\",\n"
           "  \"background_color\": \"#000000\",\n"
           "  \"theme_color\": \"#0000aa\",\n"
           "  \"icons\": [\n"
           "    { \"src\": \"numbo-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\", \"purpose\": \"any\" },\n"
           "    { \"src\": \"numbo-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\", \"purpose\": \"any\" },\n"
           "    { \"src\": \"numbo-maskable-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\", "
           "\"purpose\": \"maskable\" },\n"
           "    { \"src\": \"numbo.png\", \"sizes\": \"64x64\", \"type\": \"image/png\" }\n"
           "  ]\n"
           "}\n";
}

}  // namespace server
