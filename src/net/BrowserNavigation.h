// What a browser navigation with form data hands to the embedded browser: a POST of the
// encoded form data, or a GET with the data as the query.
#pragma once

#include <string>
#include <vector>

namespace net {

struct BrowserNavigation {
  bool bNavigate = false;  // false: the method is neither "POST" nor "GET"
  bool bPost = false;
  std::string strUrl;                   // native text (the URL field's)
  std::vector<unsigned char> postData;  // POST only; empty for an empty stream
  std::string strHeaders;               // POST only
};

// `method` is compared exactly ("POST", "GET"); `encodedForm` is the encoded stream. A GET
// joins it to a query the address has already with "&". A POST with `contentType` sends
// `encodedForm` as a body of that type (a multipart form) in place of a form-urlencoded one.
BrowserNavigation MakeBrowserNavigation(const std::string& url, const std::string& method,
                                        const std::string& encodedForm,
                                        const std::string& contentType = {});

// `url` with the encoded form as its query: after "?", or after "&" when it has one already.
std::string JoinQuery(const std::string& url, const std::string& encodedForm);

}  // namespace net
