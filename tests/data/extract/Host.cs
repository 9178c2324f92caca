// A host assembly with tools of every shape the extractor reads.
using System;
using System.Threading;
using Fixture.Markup;
using ModelContextProtocol.Server;

namespace Fixture
{
    public interface IMailer { }
    public sealed class Services { }

    [McpServerToolType, Sandboxed]
    public static class OrderTools
    {
        [McpServerTool(Name = "search_orders", Title = "Search orders", ReadOnly = true, Idempotent = true)]
        [Description("Find orders by customer")]
        [AccessControl(Level.Low, "staff")]
        public static string SearchOrders(string customer, int[] ids = null, int? limit = null,
            HostTypes.Status status = HostTypes.Status.Open, bool includeClosed = false,
            CancellationToken token = default(CancellationToken))
        {
            return customer;
        }

        [McpServerTool(Destructive = true, OpenWorld = false)]
        [AccessControl(Level.High, "admin", Access = "owner")]
        [ConfirmationCarrier]
        public static void CancelOrder(Guid orderId, decimal refund = 12.50m, DateTime? when = null,
            IMailer mailer = null, Services services = null, HostTypes.IClock clock = null)
        {
        }

        [McpServerTool(Name = "", ReadOnly = "yes")]
        [AccessControl(Level.Low, "staff", Access = 5)]
        [Tags("alpha", "beta", Kind = typeof(int), Levels = new[] { Level.Low, Level.High }, Boxed = 3, Numbers = null)]
        [Tags('x', -1, -2, -3, 4, 1.5f, 2.25, Level.High, typeof(string[]), "boxed")]
        public static void getURLs(long count, double ratio, float share, DateTimeOffset at,
            string[] tags, Level? level = Level.High, decimal cap = -0.005m)
        {
        }

        [McpServerTool]
        [CustomTool]
        public static void ResolveWidget(string first, Gone.Missing missing)
        {
        }

        [HelperMark]
        public static void Helper()
        {
        }
    }

    public class LooseTools
    {
        [OnConstructor]
        public LooseTools() { }

        [McpServerTool(Name = "zeta_tool")]
        [ResourceUri("res://zeta")]
        [Description(null)]
        public void Zeta(Level level, params int[] rest)
        {
        }

        [McpServerTool]
        private static void alpha_hidden()
        {
        }
    }

    public class Outer
    {
        [McpServerToolType]
        public class Inner
        {
            [McpServerTool(Name = "nested_tool", ReadOnly = false)]
            [AccessControl(Level.Low, "staff")]
            public static void Nested(bool flag = true, long big = 5, char c = 'c', string note = "n")
            {
            }
        }
    }
}
