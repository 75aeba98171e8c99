/*
 * Fills one navigation record from the form's method, address and encoded data; any other method
 * leaves the record at its defaults.
 */
#include "net/BrowserNavigation.h"

namespace net {

BrowserNavigation MakeBrowserNavigation(const std::string& url, const std::string& method,
                                        const std::string& encodedForm) {
  BrowserNavigation nav;
  if (method == "POST") {
    nav.bNavigate = true;
    nav.bPost = true;
    nav.strUrl = url;
    nav.postData.assign(encodedForm.begin(), encodedForm.end());
    nav.strHeaders = "Content-Type:application/x-www-form-urlencoded\n\n";
  } else if (method == "GET") {
    nav.bNavigate = true;
    // The "?" is added even for empty data: "a.cgi" becomes "a.cgi?".
    nav.strUrl = url + "?" + encodedForm;
  }
  return nav;
}

}  // namespace net
