#pragma once

// Recorded-style replies of the three search engines. Kept out of the test
// file: the meta-object compiler misreads raw strings that hold "//".
namespace websearch_replies {

inline const char *gemini = R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true},{"text":" Acme raised $5M. "}]},
    "groundingMetadata":{"groundingChunks":[{"web":{"uri":"https://news.example/a","title":"News"}},{"web":{"title":"no uri"}},{"other":1}]}}]})";

inline const char *anthropic = R"({"content":[{"type":"server_tool_use"},{"type":"text","text":"Fact one.",
    "citations":[{"url":"https://a.example","title":"A"},{"title":"no url"}]}]})";

inline const char *openAI = R"({"output":[{"type":"web_search_call"},{"type":"message","content":[{"type":"output_text","text":"Fact two.",
    "annotations":[{"type":"url_citation","url":"https://b.example","title":"B"},{"type":"file_citation","url":"x"}]}]}]})";

} // namespace websearch_replies
