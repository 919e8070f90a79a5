/*
 * Builds one page of a follower listing as JSON text from its arguments alone, so equal arguments
 * give equal text.
 */
#pragma once

#include <string>

namespace orbilan::bench {

// A follower page as the service sends it, with `count` edges of realistic size.
inline std::string FollowerPageText(int first, int count, bool hasNext) {
    // The count field holds the size of this page, not a total over several pages.
    std::string body = R"({"data":{"user":{"edge_followed_by":{"count":)" + std::to_string(count) + R"(,"edges":[)";
    for (int i = first; i < first + count; ++i) {
        std::string n = std::to_string(i);
        // Separates edges without a trailing comma; a count of zero leaves an empty array.
        body += (i > first ? "," : "");
        body += R"({"node":{"id":")" + std::to_string(1000000000 + i) + R"(","username":"user_)" + n +
                R"(","full_name":"Full Name )" + n +
                R"(","profile_pic_url":"https://scontent.example.com/v/t51.2885-19/s150x150/12345678_)" + n +
                R"(_n.jpg?_nc_ht=scontent&_nc_ohc=abcdef&oh=0123456789abcdef&oe=5F000000",)"
                R"("is_private":false,"is_verified":false,"followed_by_viewer":true,"requested_by_viewer":false}})";
    }
    body += R"(],"page_info":{"has_next_page":)";
    body += hasNext ? "true" : "false";
    // The cursor is the index after the last edge: first 0 and count 50 give "50". The five braces
    // close page_info, edge_followed_by, user, data and the root.
    body += R"(,"end_cursor":)" + (hasNext ? "\"" + std::to_string(first + count) + "\"" : std::string("null")) + "}}}}}";
    return body;
}

}  // namespace orbilan::bench
