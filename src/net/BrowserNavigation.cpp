/*
 * Turns form data into an address, a body and headers for a browser to load, chosen by the method;
 * for any other method the result keeps its defaults, so bNavigate stays false.
 */
#include "net/BrowserNavigation.h"

namespace net {

// The form data joins a query the address already has as further pairs.
std::string JoinQuery(const std::string& url, const std::string& encodedForm) {
  const size_t mark = url.find('?');
  if (mark == std::string::npos) return url + "?" + encodedForm;
  // Without this check an empty form would leave a dangling "&": "a?x=1" stays as it is, while
  // "a?x=1" with "b=2" becomes "a?x=1&b=2".
  if (encodedForm.empty()) return url;
  const char last = url.back();
  return url + (last == '?' || last == '&' ? "" : "&") + encodedForm;
}

BrowserNavigation MakeBrowserNavigation(const std::string& url, const std::string& method,
                                        const std::string& encodedForm,
                                        const std::string& contentType) {
  BrowserNavigation nav;
  if (method == "POST") {
    nav.bNavigate = true;
    nav.bPost = true;
    nav.strUrl = url;
    nav.postData.assign(encodedForm.begin(), encodedForm.end());
    nav.strHeaders = "Content-Type:" +
                     (contentType.empty() ? "application/x-www-form-urlencoded" : contentType) +
                     "\n\n";
  } else if (method == "GET") {
    nav.bNavigate = true;
    nav.strUrl = JoinQuery(url, encodedForm);
  }
  return nav;
}

}  // namespace net
