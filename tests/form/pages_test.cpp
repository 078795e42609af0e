/*
 * Renders the patient's and the staff's pages from values set up in memory and looks for pieces of
 * HTML in the strings that come back. No service or file takes part: a test changes the
 * administration, the wording or the view and renders again. The searches match attribute order,
 * quotes and spacing exactly, so a harmless change of the markup can fail them. Much of the
 * checking concerns escaping, in text, in attributes and in the query of a link.
 */
#include "form/pages.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/sheets.h"

namespace form {
namespace {

/// How often a text occurs in a page.
int count(const std::string& page, const std::string& text) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits would count too.
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++n;
  return n;
}

// The view holds pointers to the two members before it. A test may therefore change the sheet or
// the wording after the constructor, and the next patientPage(view) shows the change without the
// view being set again.
struct PagesTest : ::testing::Test {
  Administration a;
  ItemWording wording = numbersOnlyWording();
  PatientView view;

  PagesTest() {
    a.deviceId = "00000000000000d1";
    view.administration = &a;
    view.wording = &wording;
    view.action = "/p/abc";
    view.token = "t0ken";
  }
};

TEST_F(PagesTest, AnItemPageHasTenGroupsOfFiveLabelledChoices) {
  view.page = itemPage(3);
  // The sheet is indexed by item number, so this is item 23, whereas wording.items and
  // wording.answers count from 0. Page 3 holds items 21 to 30, from (3 - 1) * 10 + 1 on.
  a.sheet[23] = 4;
  const std::string page = patientPage(view);
  EXPECT_EQ(count(page, "<fieldset"), 10);
  EXPECT_EQ(count(page, "type=\"radio\""), 50);
  for (int item = 21; item <= 30; ++item) {
    EXPECT_EQ(count(page, "name=\"item" + std::to_string(item) + "\""), 5) << item;
    EXPECT_EQ(count(page, "<legend>Item " + std::to_string(item) + "</legend>"), 1) << item;
  }
  // One choice is marked in the whole page, so the other nine items count as unanswered and have
  // no preselected answer.
  EXPECT_EQ(count(page, " checked"), 1);
  EXPECT_NE(page.find("name=\"item23\" value=\"4\" checked"), std::string::npos);
  // Every choice inside its label, its word beside it.
  EXPECT_EQ(count(page, "<label><input type=\"radio\""), 50);
  EXPECT_NE(page.find("value=\"2\"><span>2</span></label>"), std::string::npos);
  EXPECT_NE(page.find("name=\"token\" value=\"t0ken\""), std::string::npos);
  EXPECT_NE(page.find("name=\"page\" value=\"3\""), std::string::npos);
  // Next comes first, so that Enter sends the page forward.
  EXPECT_LT(page.find("value=\"next\""), page.find("value=\"back\""));
}

TEST_F(PagesTest, TheSitesWordingIsShownAsTextNeverAsMarkup) {
  // With the flag left true the items would show as "Item 1" and so on, and the texts set below
  // would not appear.
  wording.numbersOnly = false;
  wording.items[0] = "Made-up <b>item</b> & \"one\"";
  wording.answers[1] = "<i>rarely</i>";
  wording.instructions = {"Read <this>."};
  view.page = itemPage(1);
  const std::string page = patientPage(view);
  EXPECT_NE(page.find("1. Made-up &lt;b&gt;item&lt;/b&gt; &amp; &quot;one&quot;"), std::string::npos);
  EXPECT_NE(page.find("<span>&lt;i&gt;rarely&lt;/i&gt;</span>"), std::string::npos);
  view.page = INSTRUCTIONS;
  EXPECT_NE(patientPage(view).find("<p>Read &lt;this&gt;.</p>"), std::string::npos);
  // The site's texts carry their language; the pages' own words stay English.
  wording.language = "de";
  // The span with the language appears once a tag is set; the check above, made without one, finds
  // the bare paragraph.
  EXPECT_NE(patientPage(view).find("<p><span lang=\"de\">Read &lt;this&gt;.</span></p>"), std::string::npos);
  EXPECT_NE(patientPage(view).find("<html lang=\"en\">"), std::string::npos);
}

TEST_F(PagesTest, TheLastPageListsTheItemsLeftOutAndTheirPages) {
  a.sheet = testing_support::sheetOf(1);
  // Items 5 and 9 lie on page 1, since (5 - 1) / 10 + 1 and (9 - 1) / 10 + 1 both give 1 in whole
  // numbers, and item 90 lies on page 9. Three items are listed, but two buttons lead back to
  // them.
  a.sheet[5] = a.sheet[9] = a.sheet[90] = UNANSWERED;
  view.page = REVIEW;
  const std::string page = patientPage(view);
  EXPECT_NE(page.find("You have not answered 3 items."), std::string::npos);
  EXPECT_NE(page.find("<li>Item 90 (page 9)</li>"), std::string::npos);
  EXPECT_EQ(count(page, "value=\"page1\""), 1);  // items 5 and 9 share page 1
  EXPECT_EQ(count(page, "value=\"page9\""), 1);
  EXPECT_LT(page.find("value=\"finish\""), page.find("value=\"page1\""));
  // A sheet full of zeros is complete: 0 is an answer, distinct from UNANSWERED.
  a.sheet = testing_support::sheetOf(0);
  EXPECT_NE(patientPage(view).find("You have answered every item."), std::string::npos);
  // One item: in the singular, with its words when the site's wording is given.
  a.sheet[7] = UNANSWERED;
  wording.numbersOnly = false;
  // Index 6 is item 7, as the wording counts from 0.
  wording.items[6] = "Made-up <item> seven";
  const std::string one = patientPage(view);
  EXPECT_NE(one.find("You have not answered 1 item. You may go back and answer it, or leave it unanswered."),
            std::string::npos);
  EXPECT_NE(one.find("<li>Item 7 (page 1): Made-up &lt;item&gt; seven</li>"), std::string::npos);
}

TEST_F(PagesTest, AnItemPageReachedFromTheLastPageLeadsStraightBack) {
  view.page = itemPage(3);
  EXPECT_EQ(patientPage(view).find("value=\"review\""), std::string::npos);
  // The button to the last page depends on the pages sent, not on the answers: the sheet is
  // unchanged here, and filling pagesSent alone brings it out.
  a.pagesSent.fill(true);
  const std::string page = patientPage(view);
  EXPECT_NE(page.find("value=\"review\""), std::string::npos);
  EXPECT_LT(page.find("value=\"next\""), page.find("value=\"review\""));
  view.page = itemPage(9);  // its Next leads there already
  EXPECT_EQ(patientPage(view).find("value=\"review\""), std::string::npos);
}

TEST_F(PagesTest, TheThankYouPageHasNoFormAndNoScore) {
  const std::string page = thankYouPage();
  EXPECT_EQ(page.find("<form"), std::string::npos);
  const std::size_t main = page.find("<main>");
  ASSERT_NE(main, std::string::npos);
  // What lies between the main tags is cut out and its tags are removed, so digits in attributes
  // or in the head do not count. A digit left in the visible text could be taken for a score.
  const std::string text = std::regex_replace(page.substr(main, page.find("</main>") - main), std::regex("<[^>]*>"), "");
  EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]"))) << text;
}

TEST(StaffPages, CodesAreShownAsText) {
  StaffView view;
  view.token = "tk";
  // The quote and bracket in front would close the value attribute of the input and let the script
  // through if the code were written unescaped.
  view.code = "\"><script>x</script>";
  view.notice = "<b>refused</b>";
  view.open.push_back({"00000000000000aa", "A&B", 12, 0, 0, false, false, true, "", "A&B"});
  // Of the three flags, the second is true here and false in the row above. It alone turns the
  // link of the row into the form that hands the administration out again, as the last checks
  // show.
  view.open.push_back({"00000000000000bb", "C<D", 3, 0, 0, false, true, true, "", "C<D"});
  const std::string page = staffPage(view);
  // This looks through the whole page, so a plain script or b tag in the page's own markup would
  // fail here too.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""), std::string::npos);
  EXPECT_NE(page.find("<td>A&amp;B</td><td>A&amp;B</td><td>12 of 90</td>"), std::string::npos);
  // The service's refusal of an existing code quotes this label word for word, so the two have to
  // change together.
  EXPECT_NE(page.find("<label for=\"replace\">replace the existing file</label>"), std::string::npos);
  // The folder's files, their names as text and in the query escaped.
  StaffView files;
  files.files.push_back({"A&B C", 1766650000});
  files.filter = "<x>";
  const std::string listing = staffPage(files);
  // The same name is escaped in two ways: percent signs in the query, where a bare & would begin
  // another parameter, and entities in the text of the link.
  EXPECT_NE(listing.find("<a href=\"/staff/file?name=A%26B%20C\">Profile of A&amp;B C</a>"), std::string::npos);
  EXPECT_NE(listing.find("id=\"filter\" name=\"filter\" autocomplete=\"off\" spellcheck=\"false\" value=\"&lt;x&gt;\""),
            std::string::npos);
  // A finished one whose file could not be written can be written again.
  StaffView finished;
  finished.token = "tk";
  finished.finished.push_back({"00000000000000cc", "E&F", 90, 0, 1, false, false, false, "Disk full", "E&F"});
  const std::string failed = staffPage(finished);
  EXPECT_NE(failed.find("not saved: Disk full"), std::string::npos);
  EXPECT_NE(failed.find("<form method=\"post\" action=\"/staff/write/00000000000000cc\">"), std::string::npos);
  // While the file is not written, the row offers the writing and not the profile.
  EXPECT_EQ(failed.find("/staff/profile/00000000000000cc"), std::string::npos);
  // One left alone too long is handed out again, not shown by its old link.
  EXPECT_NE(page.find("<form method=\"post\" action=\"/staff/again/00000000000000bb\">"), std::string::npos);
  EXPECT_EQ(page.find("/staff/link/00000000000000bb"), std::string::npos);
  EXPECT_NE(page.find("/staff/link/00000000000000aa"), std::string::npos);
  EXPECT_NE(linkPage("A&B", "http://h/p/x\"y", "<svg/>").find("<a id=\"patient-link\" href=\"http://h/p/x&quot;y\">"),
            std::string::npos);
}

}  // namespace
}  // namespace form
