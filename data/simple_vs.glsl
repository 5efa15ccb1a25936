// Untextured quads (lines and rectangles): position in target pixels and a colour per vertex.
// The back end puts "#version 330" in front of this file.
in vec2 a_Position;
in vec2 a_TexCoord0;
in vec4 a_Color;

uniform mat4 r_proj;
uniform mat4 r_view;

out vec4 v_Color;

void main()
{
    v_Color = a_Color;
    gl_Position = r_proj * r_view * vec4(a_Position, 0.0, 1.0);
}
