// The attributes a host declares its tools with. The extractor matches them
// by simple name, so these stand in for the SDK's and the host's own.
using System;

namespace ModelContextProtocol.Server
{
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class McpServerToolTypeAttribute : Attribute { }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class McpServerToolAttribute : Attribute
    {
        public string Name { get; set; }
        public string Title { get; set; }
        // Typed object so that a fixture can give it a value of another type.
        public object ReadOnly { get; set; }
        public bool Destructive { get; set; }
        public bool Idempotent { get; set; }
        public bool OpenWorld { get; set; }
    }
}

namespace Fixture.Markup
{
    public enum Level { Low = 1, High = 2 }

    public sealed class DescriptionAttribute : Attribute
    {
        public DescriptionAttribute(string text) { }
    }

    public sealed class AccessControlAttribute : Attribute
    {
        public AccessControlAttribute(Level level, string access) { }
        public object Access { get; set; }
    }

    public sealed class ConfirmationCarrierAttribute : Attribute { }
    public sealed class SandboxedAttribute : Attribute { }
    public sealed class CustomToolAttribute : Attribute { }
    public sealed class HelperMarkAttribute : Attribute { }
    [AttributeUsage(AttributeTargets.Constructor)]
    public sealed class OnConstructorAttribute : Attribute { }
    public sealed class ResourceUriAttribute : Attribute
    {
        public ResourceUriAttribute(string uri) { }
    }

    // Exercises every kind of attribute argument the reader decodes.
    [AttributeUsage(AttributeTargets.All, AllowMultiple = true)]
    public sealed class TagsAttribute : Attribute
    {
        public TagsAttribute(params string[] tags) { }
        public TagsAttribute(char c, sbyte a, short b, long d, ulong e, float f, double g, Level l, Type t, object boxed) { }
        public Type Kind { get; set; }
        public Level[] Levels { get; set; }
        public object Boxed;
        public int[] Numbers { get; set; }
    }
}
