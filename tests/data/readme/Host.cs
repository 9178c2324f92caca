// The host assembly the README's `kiv tools` example reads as host/Host.dll:
// the billing tools of examples/host/catalogue.json, each declared cleanly
// (a tool-type marker, access control, read-only or destructive stated, the
// sandbox marker used), so
// that the extraction is accepted. Compiled with tests/data/extract/Markers.cs.
using Fixture.Markup;
using ModelContextProtocol.Server;

namespace Billing
{
    [McpServerToolType]
    public static class CustomerTools
    {
        [McpServerTool(Name = "find_customer", Title = "Find a customer", ReadOnly = true)]
        [Description("Looks up a customer by name.")]
        [AccessControl(Level.Low, "staff")]
        [Sandboxed]
        public static string FindCustomer(string name)
        {
            return name;
        }

        [McpServerTool(Name = "send_invoice", Title = "Send an invoice", ReadOnly = false)]
        [Description("Sends an invoice to its customer.")]
        [AccessControl(Level.Low, "staff")]
        public static void SendInvoice(string invoice)
        {
        }

        [McpServerTool(Name = "delete_customer", Title = "Delete a customer", Destructive = true)]
        [Description("Deletes a customer for good.")]
        [AccessControl(Level.High, "admin")]
        public static void DeleteCustomer(string customer)
        {
        }
    }
}
