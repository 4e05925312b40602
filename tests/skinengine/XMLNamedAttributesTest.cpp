/*
 * Checks the attribute store that takes UTF-16 names and values and gives the values back as UTF-8
 * C strings, looked up by a narrow name. The fixture starts the Xerces platform once before the
 * suite's first test and ends it after the last, while each test fills a store of its own.
 */
#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "SkinEngine/XMLNamedAttributes.h"

using Orrin::SkinEngine::CXMLNamedAttributes;

namespace {

class XMLNamedAttributes : public testing::Test {
protected:
  static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
  static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
};

} // namespace

TEST_F(XMLNamedAttributes, StoresUtf8CopiesOfWideStrings) {
  CXMLNamedAttributes attributes;
  attributes.SetXMLValue(u"id", u"gain");
  attributes.SetXMLValue(u"label", u"Gr\u00F6\u00DFe \u00B0C \U0001D11E"); // two- to four-byte characters
  attributes.SetXMLValue(u"empty", u"");
  attributes.SetXMLValue(u"none", nullptr);
  attributes.SetXMLValue(nullptr, u"ignored");
  // Five calls leave four entries: a null value is stored as an empty string, a null name adds
  // nothing.
  EXPECT_EQ(4, attributes.GetCount());
  EXPECT_STREQ("gain", attributes.GetValue("id"));
  EXPECT_STREQ("Gr\xC3\xB6\xC3\x9F"
               "e \xC2\xB0"
               "C \xF0\x9D\x84\x9E",
               attributes.GetValue("label"));
  EXPECT_STREQ("", attributes.GetValue("empty"));
  EXPECT_STREQ("", attributes.GetValue("none"));
}

TEST_F(XMLNamedAttributes, AnExistingNameGetsTheNewValue) {
  CXMLNamedAttributes attributes;
  attributes.SetXMLValue(u"id", u"gain");
  attributes.SetXMLValue(u"id", u"volume");
  attributes.SetValue("Id", "other"); // names are case-sensitive
  EXPECT_EQ(2, attributes.GetCount());
  EXPECT_STREQ("volume", attributes.GetValue("id"));
  EXPECT_STREQ("other", attributes.GetValue("Id"));
}
