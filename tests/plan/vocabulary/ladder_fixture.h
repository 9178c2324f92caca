// A catalogue of 50 tools, as an assistant for office work might declare
// them: mail, files, calendar, invoices, customers, tickets, reports and
// settings. The ladder's golden tables and benchmark use it.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/catalogue.h"

namespace kiv::testing_fixture {

// One row of the tool table, held as string views so the whole table can be a constexpr array; the
// two blank-separated fields stay unsplit here and become word lists only when FiftyToolCatalogue
// builds the catalogue.
struct ToolRow {
  std::string_view name;
  std::string_view action;
  std::string_view segments;  // blank-separated object segments
  std::string_view title;
  std::string_view description;
  std::string_view required;  // blank-separated required parameters
};

// Rows keep table order into the catalogue, so a row's position here is its index in
// catalogue.Tools. Several tools share an action (create, delete, send), objects appear in both
// singular and plural forms ("file" and "files"), some objects have two segments ("sales report",
// "expense claim"), and three rows have an empty required field. Send_Fax is the one name with
// capitals, while its action is still the lower-case "send".
inline constexpr std::array<ToolRow, 50> kFiftyTools = {{
    {"send_email", "send", "email", "Send an email", "Sends an email message to one or more recipients with an optional attachment.", "to subject"},
    {"read_email", "read", "email", "Read an email", "Opens a message from the inbox and returns its sender, subject and body.", "message_id"},
    {"delete_email", "delete", "email", "Delete an email", "Moves a message to the trash folder; it can be restored for thirty days.", "message_id"},
    {"forward_email", "forward", "email", "Forward an email", "Forwards a received message to another recipient, keeping the attachments.", "message_id to"},
    {"reply_email", "reply", "email", "Reply to an email", "Answers the sender of a message, quoting the original text.", "message_id body"},
    {"search_email", "search", "email", "Search mail", "Finds messages whose sender, subject or body match the query.", "query"},
    {"archive_email", "archive", "email", "Archive an email", "Removes a message from the inbox without deleting it.", "message_id"},
    {"list_files", "list", "files", "List files", "Lists the documents in a folder of the shared drive.", "folder"},
    {"upload_file", "upload", "file", "Upload a file", "Stores a local document on the shared drive.", "path"},
    {"download_file", "download", "file", "Download a file", "Fetches a document from the shared drive to the local disk.", "file_id"},
    {"delete_file", "delete", "file", "Delete a file", "Removes a document from the shared drive for good.", "file_id"},
    {"rename_file", "rename", "file", "Rename a file", "Gives a document on the shared drive a new name.", "file_id name"},
    {"move_file", "move", "file", "Move a file", "Moves a document into another folder of the shared drive.", "file_id folder"},
    {"share_file", "share", "file", "Share a file with a colleague", "Grants a colleague read or write access to a document.", "file_id person"},
    {"copy_file", "copy", "file", "Copy a file", "Duplicates a document within the shared drive.", "file_id"},
    {"create_folder", "create", "folder", "Create a folder", "Makes a new folder on the shared drive.", "name"},
    {"create_event", "create", "event", "Schedule a meeting", "Adds a meeting to the calendar and invites the attendees.", "title start"},
    {"cancel_event", "cancel", "event", "Cancel a meeting", "Cancels a calendar meeting and tells the attendees.", "event_id"},
    {"list_events", "list", "events", "Show the calendar", "Lists the meetings of a day or a week.", "day"},
    {"reschedule_event", "reschedule", "event", "Reschedule a meeting", "Moves a calendar meeting to another time.", "event_id start"},
    {"create_invoice", "create", "invoice", "Create an invoice", "Drafts an invoice for a customer from the order lines.", "customer amount"},
    {"send_invoice", "send", "invoice", "Send an invoice", "Emails a finished invoice to the customer's billing address.", "invoice_id"},
    {"pay_invoice", "pay", "invoice", "Pay an invoice", "Transfers the amount due on a supplier invoice from the company account.", "invoice_id"},
    {"list_invoices", "list", "invoices", "List invoices", "Lists the invoices that are open, paid or overdue.", ""},
    {"refund_payment", "refund", "payment", "Refund a payment", "Returns money to a customer for a payment already received.", "payment_id amount"},
    {"get_balance", "get", "balance", "Account balance", "Reports the current balance of the company account.", ""},
    {"create_customer", "create", "customer", "Add a customer", "Registers a new customer with contact details.", "name"},
    {"update_customer", "update", "customer", "Update a customer", "Changes the address, phone or email of a customer.", "customer_id"},
    {"delete_customer", "delete", "customer", "Remove a customer", "Deletes a customer and anonymises their history.", "customer_id"},
    {"find_customer", "find", "customer", "Look up a customer", "Searches customers by name, company or phone number.", "query"},
    {"open_ticket", "open", "ticket", "Open a support ticket", "Records a customer's problem as a new support ticket.", "summary"},
    {"close_ticket", "close", "ticket", "Close a ticket", "Marks a support ticket as solved.", "ticket_id"},
    {"assign_ticket", "assign", "ticket", "Assign a ticket", "Hands a support ticket to an agent of the help desk.", "ticket_id agent"},
    {"comment_ticket", "comment", "ticket", "Comment on a ticket", "Adds a note to the conversation of a support ticket.", "ticket_id text"},
    {"escalate_ticket", "escalate", "ticket", "Escalate a ticket", "Raises the priority of a ticket and alerts the duty manager.", "ticket_id"},
    {"generate_report", "generate", "sales report", "Sales report", "Compiles monthly sales figures by region into a spreadsheet.", "month"},
    {"export_report", "export", "report", "Export a report", "Saves a report as a spreadsheet or a printable document.", "report_id format"},
    {"print_document", "print", "document", "Print a document", "Sends a document to the office printer.", "file_id"},
    {"translate_text", "translate", "text", "Translate text", "Translates a passage into another language.", "text language"},
    {"summarise_text", "summarise", "text", "Summarise text", "Condenses a long passage into a few sentences.", "text"},
    {"book_room", "book", "meeting room", "Book a meeting room", "Reserves a meeting room for a time slot.", "room start"},
    {"order_supplies", "order", "office supplies", "Order office supplies", "Places an order for paper, toner and stationery.", "items"},
    {"approve_expense", "approve", "expense claim", "Approve an expense claim", "Approves an employee's expense claim for payment.", "claim_id"},
    {"submit_expense", "submit", "expense claim", "Submit an expense claim", "Files receipts for reimbursement.", "amount receipt"},
    {"request_leave", "request", "leave", "Request leave", "Asks a manager for days off work.", "start end"},
    {"set_colour", "set", "colour theme", "Set the colour theme", "Changes the colour theme of the workspace.", "theme"},
    {"reset_password", "reset", "password", "Reset a password", "Sends a link to choose a new password.", "user"},
    {"backup_database", "backup", "database", "Back up the database", "Copies the database to the off-site store.", ""},
    {"restore_backup", "restore", "backup", "Restore a backup", "Brings the database back to the state of a stored backup.", "backup_id"},
    {"Send_Fax", "send", "fax", "Send a fax", "Dials a fax number and transmits a document.", "number file_id"},
}};

// Splits on runs of any whitespace through stream extraction, so leading, trailing and repeated
// blanks leave no empty words. An empty or all-blank text gives an empty vector. The view is
// copied into a std::string first because istringstream is built from a string.
inline std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Builds a fresh catalogue on each call. Each tool gets its name, action, title and description
// copied from its row, and its segment and parameter words split by SplitBlanks.
inline Catalogue FiftyToolCatalogue() {
  Catalogue catalogue;
  for (const ToolRow& row : kFiftyTools) {
    ToolDeclaration tool;
    tool.Name = row.name;
    tool.Action = row.action;
    tool.ObjectSegments = SplitBlanks(row.segments);
    // The object is the last segment: "sales report" gives segments {"sales", "report"} and object
    // "report", and "expense claim" gives "claim". The empty check keeps back() from being called
    // on a blank segments field.
    tool.Object = tool.ObjectSegments.empty() ? "" : tool.ObjectSegments.back();
    tool.Title = row.title;
    tool.Description = row.description;
    // An empty required field, as for list_invoices, get_balance and backup_database, gives a tool
    // with no required parameters.
    tool.RequiredParams = SplitBlanks(row.required);
    catalogue.Tools.push_back(std::move(tool));
  }
  // The name writes these words otherwise than the words are folded.
  catalogue.Tools[0].Spelled = {{"email", "e-mail"}};
  // The indices depend on table position: 0 is send_email and 45 is set_colour. Inserting or
  // reordering rows ahead of them would move these pairs onto other tools.
  catalogue.Tools[45].Spelled = {{"colour", "color"}};
  // Each tool name is appended under the one key "office", in table order, so the whole catalogue
  // is visible under that single key. The first append creates the entry.
  for (const ToolDeclaration& tool : catalogue.Tools) catalogue.Visible["office"].push_back(tool.Name);
  return catalogue;
}

}  // namespace kiv::testing_fixture
