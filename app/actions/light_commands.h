// The Draw > Lights commands: a rectangular ceiling panel over the shown model, a point light
// at the camera, switching all lights on or off, one brightness for all lights and deleting
// them all. Each batch is one history group, so one undo restores every light. Linear in the
// lights (the panel: one pass over the shown meshes for the model's box); UI thread only.
#pragma once

namespace zelkor {

void do_add_ceiling_panel_light();
void do_add_point_light_at_camera();
void do_toggle_all_lights();
// Every light's intensity becomes BRIGHTNESS; refused unless it is finite and above 0.
void set_all_light_brightness(float brightness);
void do_delete_all_lights();

}  // namespace zelkor
