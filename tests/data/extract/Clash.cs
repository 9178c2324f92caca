// A host whose catalogue the tools verb must refuse: one name held by
// three tools, tools without access control and a tool on a type without
// the tool-type marker.
using Fixture.Markup;
using ModelContextProtocol.Server;

namespace Clash
{
    [McpServerToolType]
    public static class Marked
    {
        [McpServerTool(Name = "search")]
        [AccessControl(Level.Low, "staff")]
        public static void SearchOne() { }

        [McpServerTool(Name = "search")]
        public static void SearchTwo() { }
    }

    public static class Unmarked
    {
        [McpServerTool(Name = "search")]
        public static void SearchThree() { }

        [McpServerTool(Name = "archive")]
        [AccessControl(Level.High, "admin")]
        public static void Archive() { }
    }
}
